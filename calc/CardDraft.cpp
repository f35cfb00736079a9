/*
 * Writes a card draft as lines of text closed by a checksum, and reads such a text back, refusing
 * it whole at the first sign of damage. eachCardPart and eachPart list the parts once, and either
 * a Writer or a Reader visits that list, so both directions share names and ranges. Lines that may
 * repeat, those of the days, are handled outside the list. The parser checks size, first line and
 * checksum, then sorts the lines, then lets the Reader take each part by name; whatever is left
 * over is an error.
 */
#include "calc/CardDraft.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>

#include "calc/Checksum.h"

namespace calc {

namespace {

// Format 3 tells a correction of a stored card from a new card, and a saved day from the time
// clock from a typed one. Format 2 kept each saved day whole (its inputs and results), every one
// typed, and no correction; format 1, written before, kept no day whole: its card goes on
// without the inputs of the days saved then. Both are still read.
constexpr std::string_view kFirstLine = "Sistema Dalvek: rascunho de cartão, formato 3";
constexpr std::string_view kFirstLineOfFormat2 = "Sistema Dalvek: rascunho de cartão, formato 2";
constexpr std::string_view kFirstLineOfFormat1 = "Sistema Dalvek: rascunho de cartão, formato 1";
constexpr std::string_view kSumKey = "soma";
constexpr std::size_t kMaxSize = 64 * 1024;       // a real draft has about 2 KiB
// Applied in both directions to the times of the working state, which may be negative, and as the
// upper limit for the hours on a "dia" line.
constexpr std::int64_t kMaxSeconds = 10 * 86400;  // far beyond any day's hours
// Upper limit for the card number and the totals.
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// A text goes into its line as it is, but for '%' and the control characters, which are
// written %XX, so a value can never end its line or start another.
std::string escape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters readable; this needs the
        // unsigned char, as a signed one could make them negative and so less than 0x20. '%'
        // itself must be written as %25, or unescape could not tell it from the start of a code.
        // "50%" becomes "50%25".
        if (c < 0x20 || c == 0x7F || c == '%') {
            // Room for '%', two digits and the closing null.
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes capitals only, the form escape writes; -1 stands for any other character.
int hexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text, so a '%' among the last two characters is refused.
        // In "%41", i is 0 and i + 2 is 2, still below the size of 3.
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the '%'.
        i += 2;
    }
    return out;
}

// Reads a decimal number that must fill the whole text and lie between low and high, both
// included. An empty text, a blank, a plus sign, trailing characters or an overflow all give
// nothing.
std::optional<std::int64_t> number(std::string_view text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Pads to 16 lowercase digits, so equal values have equal texts; the checksum line and hexNumber
// compare texts and depend on this.
std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Every part of the working state under its name in the file, with its range.
template <class State, class Visitor>
void eachPart(State& s, Visitor& v) {
    // State is deduced as const when writing and as non-const when reading. The order here sets
    // the order of lines in the file, but reading goes by name and does not depend on it. Changing
    // a name or narrowing a range makes drafts already written unreadable, and a part added here
    // is also demanded of the older formats.
    v.Number("estado.dia", s.dia, 0, 31);
    v.Time("estado.e1p", s.e1p);
    v.Time("estado.s1p", s.s1p);
    v.Time("estado.e2p", s.e2p);
    v.Time("estado.s2p", s.s2p);
    v.Time("estado.hdiaria", s.hdiaria);
    v.Time("estado.periodo1", s.periodo1);
    v.Time("estado.periodo2", s.periodo2);
    v.Time("estado.htrab", s.htrab);
    v.Time("estado.hnoturna", s.hnoturna);
    v.Time("estado.hextra", s.hextra);
    v.Time("estado.hmenor", s.hmenor);
    v.Time("estado.noturna1p", s.noturna1p);
    v.Time("estado.noturna2p", s.noturna2p);
    // The day parts and the per-day arrays hold the hours and minutes of a time of day.
    v.Number("estado.extraH", s.extraH, 0, 23);
    v.Number("estado.extraM", s.extraM, 0, 59);
    v.Number("estado.noturnaH", s.noturnaH, 0, 23);
    v.Number("estado.noturnaM", s.noturnaM, 0, 59);
    v.Number("estado.trabH", s.trabH, 0, 23);
    v.Number("estado.trabM", s.trabM, 0, 59);
    v.Number("estado.menorH", s.menorH, 0, 23);
    v.Number("estado.menorM", s.menorM, 0, 59);
    v.Days("estado.diasTrabH", s.diasTrabH, 23);
    v.Days("estado.diasTrabM", s.diasTrabM, 59);
    v.Days("estado.diasExtraH", s.diasExtraH, 23);
    v.Days("estado.diasExtraM", s.diasExtraM, 59);
    v.Days("estado.diasNoturnaH", s.diasNoturnaH, 23);
    v.Days("estado.diasNoturnaM", s.diasNoturnaM, 59);
    v.Days("estado.diasMenorH", s.diasMenorH, 23);
    v.Days("estado.diasMenorM", s.diasMenorM, 59);
    v.Number("estado.totTrabH", s.totTrabH, 0, kMaxInt32);
    v.Number("estado.totTrabM", s.totTrabM, 0, kMaxInt32);
    v.Number("estado.totExtraH", s.totExtraH, 0, kMaxInt32);
    v.Number("estado.totExtraM", s.totExtraM, 0, kMaxInt32);
    v.Number("estado.totNoturnaH", s.totNoturnaH, 0, kMaxInt32);
    v.Number("estado.totNoturnaM", s.totNoturnaM, 0, kMaxInt32);
    v.Number("estado.totMenorH", s.totMenorH, 0, kMaxInt32);
    v.Number("estado.totMenorM", s.totMenorM, 0, kMaxInt32);
    v.Text("estado.txtTrabH", s.txtTrabH);
    v.Text("estado.txtTrabM", s.txtTrabM);
    v.Text("estado.txtExtraH", s.txtExtraH);
    v.Text("estado.txtExtraM", s.txtExtraM);
    v.Text("estado.txtNoturnaH", s.txtNoturnaH);
    v.Text("estado.txtNoturnaM", s.txtNoturnaM);
    v.Text("estado.txtMenorH", s.txtMenorH);
    v.Text("estado.txtMenorM", s.txtMenorM);
}

template <class Draft, class Visitor>
void eachCardPart(Draft& d, Visitor& v) {
    // On reading, this must run before readCorrection, which compares its card number with
    // d.controle.
    v.Text("banco", d.database);
    v.Number("controle", d.controle, 1, kMaxInt32);
    v.Text("nome", d.nome);
    v.Text("mes", d.mes);
    v.Text("texto.diaria", d.texts.diaria);
    v.Text("texto.e1p", d.texts.e1p);
    v.Text("texto.s1p", d.texts.s1p);
    v.Text("texto.e2p", d.texts.e2p);
    v.Text("texto.s2p", d.texts.s2p);
    v.Text("texto.htrab", d.texts.htrab);
    v.Text("texto.noturna", d.texts.noturna);
    v.Text("texto.extra", d.texts.extra);
    v.Text("texto.hmenor", d.texts.hmenor);
}

// The visitor that writes. It takes the same arguments as Reader but ignores the ranges: values go
// out as they stand, and the limits apply when the draft is read.
struct Writer {
    std::string out;

    // Does not escape, so a value passed here directly must not contain a line break; free text
    // goes through Text.
    void Line(std::string_view name, std::string_view value) {
        out.append(name).append("=").append(value).append("\n");
    }
    template <class Int>
    void Number(std::string_view name, const Int& value, std::int64_t, std::int64_t) {
        Line(name, std::to_string(value));
    }
    void Time(std::string_view name, const TimeValue& value) {
        Line(name, std::to_string(value.Seconds()));
    }
    // Writes the array as one line of DayArray::kDays numbers with single blanks between them, the
    // exact shape Reader::Days expects.
    void Days(std::string_view name, const DayArray& days, int) {
        std::string text;
        for (int d = 1; d <= DayArray::kDays; ++d) {
            text += (d == 1 ? "" : " ") + std::to_string(days[d]);
        }
        Line(name, text);
    }
    void Text(std::string_view name, const std::string& value) { Line(name, escape(value)); }
};

// The visitor that reads. Its methods don't stop the visit on an error: they note it in `why` and
// the remaining parts are still visited. The values read can therefore be used only after `why`
// has been found empty.
struct Reader {
    // std::less<> lets find take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> lines;  // by name, each read once
    std::string why;

    // Removes the line it returns, so what stays in `lines` after all parts are read is what no
    // part asked for.
    std::optional<std::string> Take(std::string_view name) {
        const auto it = lines.find(name);
        if (it == lines.end()) {
            Fail("falta a linha " + std::string(name));
            return std::nullopt;
        }
        std::string value = std::move(it->second);
        lines.erase(it);
        return value;
    }
    void Fail(const std::string& reason) {
        // Keeps the first reason, since later ones may merely follow from it.
        if (why.empty()) {
            why = reason;
        }
    }
    template <class Int>
    void Number(std::string_view name, Int& into, std::int64_t low, std::int64_t high) {
        // On failure `into` keeps its earlier value. The cast loses nothing as long as the range
        // given by the caller fits Int.
        if (const auto text = Take(name)) {
            if (const auto value = number(*text, low, high)) {
                into = static_cast<Int>(*value);
            } else {
                Fail("valor inválido em " + std::string(name));
            }
        }
    }
    void Time(std::string_view name, TimeValue& into) {
        std::int64_t seconds = 0;
        // A failed read leaves `seconds` at 0, so the time becomes zero; the reason noted in `why`
        // is what gets the draft refused.
        Number(name, seconds, -kMaxSeconds, kMaxSeconds);
        into = TimeValue::FromSeconds(seconds);
    }
    void Days(std::string_view name, DayArray& into, int high) {
        // `rest` points into `text`, so `text` must live until the loop ends. When the line is
        // absent, Take has already noted the reason and the loop does not run.
        const auto text = Take(name);
        std::string_view rest = text ? std::string_view(*text) : std::string_view();
        for (int d = 1; text && d <= DayArray::kDays; ++d) {
            const std::size_t blank = rest.find(' ');
            const bool last = d == DayArray::kDays;
            const auto value = number(rest.substr(0, blank), 0, high);
            // A blank must follow each number but the last. With one number too few, the blank is
            // missing before the last turn; with one too many, a blank is still there on it. Two
            // blanks in a row leave an empty number, which is refused too.
            if (!value || (blank == std::string_view::npos) != last) {
                return Fail("valor inválido em " + std::string(name));
            }
            into[d] = static_cast<std::int32_t>(*value);
            rest = last ? rest : rest.substr(blank + 1);
        }
    }
    void Text(std::string_view name, std::string& into) {
        if (const auto text = Take(name)) {
            if (auto value = unescape(*text)) {
                into = std::move(*value);
            } else {
                Fail("valor inválido em " + std::string(name));
            }
        }
    }
};

// The saved days, one line each: "dia=<day> <extra seconds> <night seconds>".
constexpr std::string_view kDayKey = "dia";
// Each saved day whole, one line each: "guardado=<day>" and the seconds of the daily hours, the
// four times, and the worked, night, extra and short hours, separated by blanks.
constexpr std::string_view kSavedDayKey = "guardado";
// Whether every saved day is among those lines: "1" or "0".
constexpr std::string_view kCompleteKey = "estado.diasCompletos";
// A saved day from the time clock, after its "guardado" line: "relogio=<day>", followed by a
// blank and its NSRs ("17,18,19,20") when it has any.
constexpr std::string_view kClockDayKey = "relogio";
// A correction's four lines: the card it corrects, the fingerprint of its row as it was opened
// (16 hexadecimal digits), its year (empty for none) and its CPF or PIS.
constexpr std::string_view kCorrectsKey = "correcao.controle";
constexpr std::string_view kFingerprintKey = "correcao.impressao";
constexpr std::string_view kYearKey = "correcao.ano";
constexpr std::string_view kCpfPisKey = "correcao.cpfpis";

// from_chars would also accept capital digits; comparing with hex(value) leaves one valid spelling
// for each value.
std::optional<std::uint64_t> hexNumber(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.size() != 16 || ec != std::errc() || end != text.data() + text.size() ||
        hex(value) != text) {
        return std::nullopt;
    }
    return value;
}

void writeCorrection(Writer& w, const DraftCorrection& c) {
    w.Line(kCorrectsKey, std::to_string(c.controle));
    w.Line(kFingerprintKey, hex(c.fingerprint));
    w.Line(kYearKey, c.year ? std::to_string(*c.year) : std::string());
    w.Text(kCpfPisKey, c.cpfPis);
}

// The correction's lines, when the draft has them: all four, or none.
std::optional<DraftCorrection> readCorrection(Reader& r, std::int64_t controle) {
    // The card number's line alone decides whether there is a correction. If it is absent while
    // another of the four is there, that one stays in `lines` and parseCardDraft refuses it as
    // unknown.
    if (r.lines.find(kCorrectsKey) == r.lines.end()) {
        return std::nullopt;
    }
    DraftCorrection c;
    r.Number(kCorrectsKey, c.controle, 1, kMaxInt32);
    // A correction keeps its card's number, so this must equal the number of the pending card.
    if (r.why.empty() && c.controle != controle) {
        r.Fail("valor inválido em " + std::string(kCorrectsKey));
    }
    if (const auto text = r.Take(kFingerprintKey)) {
        if (const auto value = hexNumber(*text)) {
            c.fingerprint = *value;
        } else {
            r.Fail("valor inválido em " + std::string(kFingerprintKey));
        }
    }
    // An empty value means no year, while an absent line is an error that Take has noted.
    if (const auto text = r.Take(kYearKey); text && !text->empty()) {
        if (const auto year = number(*text, 1, 9999)) {
            c.year = static_cast<int>(*year);
        } else {
            r.Fail("valor inválido em " + std::string(kYearKey));
        }
    }
    r.Text(kCpfPisKey, c.cpfPis);
    return c;
}

// Marks the saved day of a "relogio" line as from the clock, with its NSRs; false when the line
// names no saved day, or one already marked.
bool readClockDay(std::string_view value, std::vector<StoredDay>& savedDays) {
    // The value is "5" for a day without NSRs or "5 17,18" for one with them.
    const std::size_t blank = value.find(' ');
    const auto day = number(value.substr(0, blank), 1, DayArray::kDays);
    if (!day) {
        return false;
    }
    std::vector<std::int64_t> nsrs;
    if (blank != std::string_view::npos) {
        auto read = nsrsOfText(value.substr(blank + 1));
        // "5 " with nothing after the blank would give an empty list; it is refused because a day
        // without NSRs is written without the blank.
        if (!read || read->empty()) {
            return false;
        }
        nsrs = std::move(*read);
    }
    for (StoredDay& d : savedDays) {
        if (d.day == *day) {
            // A day already marked means a second line for the same day. These lines are not put
            // in Reader::lines, so its test for repeated names does not see them.
            if (d.origin == DayOrigin::Clock) {
                return false;
            }
            d.origin = DayOrigin::Clock;
            d.nsrs = std::move(nsrs);
            return true;
        }
    }
    return false;
}

// The order of the times must stay the one savedDayOfLine reads. Day 5 with 8 daily hours, 08:00
// to 12:00, 13:00 to 17:00, 8 hours worked and nothing else gives "5 28800 28800 43200 46800 61200
// 28800 0 0 0".
std::string savedDayLine(const StoredDay& d) {
    std::string line = std::to_string(d.day);
    for (const TimeValue t :
         {d.diaria, d.e1p, d.s1p, d.e2p, d.s2p, d.trab, d.noturna, d.extra, d.menor}) {
        line += " " + std::to_string(t.Seconds());
    }
    return line;
}

std::optional<StoredDay> savedDayOfLine(std::string_view value) {
    std::int64_t parts[10];
    for (int i = 0; i < 10; ++i) {
        const std::size_t blank = value.find(' ');
        // Exactly ten numbers: a blank must follow the first nine and none the tenth.
        if ((blank == std::string_view::npos) != (i == 9)) {
            return std::nullopt;
        }
        // The first number is the day; the other nine are times of day, 0 to 86399 seconds, a
        // tighter range than that of the working state.
        const auto n = i == 0 ? number(value.substr(0, blank), 1, DayArray::kDays)
                              : number(value.substr(0, blank), 0, TimeValue::kSecondsPerDay - 1);
        if (!n) {
            return std::nullopt;
        }
        parts[i] = *n;
        value = i == 9 ? std::string_view() : value.substr(blank + 1);
    }
    // The origin stays Typed here; a "relogio" line changes it later through readClockDay.
    StoredDay d;
    d.day = static_cast<int>(parts[0]);
    // Lists the fields in the order of savedDayLine, so times[i] takes parts[i + 1].
    TimeValue* times[] = {&d.diaria, &d.e1p,     &d.s1p,   &d.e2p,  &d.s2p,
                          &d.trab,   &d.noturna, &d.extra, &d.menor};
    for (int i = 0; i < 9; ++i) {
        *times[i] = TimeValue::FromSeconds(parts[i + 1]);
    }
    return d;
}

}  // namespace

std::string formatCardDraft(const CardDraft& draft) {
    Writer w;
    w.out.append(kFirstLine).append("\n");
    eachCardPart(draft, w);
    if (draft.correction) {
        writeCorrection(w, *draft.correction);
    }
    for (const DraftDay& d : draft.days) {
        w.Line(kDayKey, std::to_string(d.day) + " " + std::to_string(d.extra.Seconds()) + " " +
                            std::to_string(d.noturna.Seconds()));
    }
    for (const StoredDay& d : draft.state.savedDays) {
        w.Line(kSavedDayKey, savedDayLine(d));
    }
    // The clock's marks have lines of their own, which leaves the "guardado" line the same for
    // typed and clock days.
    for (const StoredDay& d : draft.state.savedDays) {
        if (d.origin == DayOrigin::Clock) {
            w.Line(kClockDayKey, d.nsrs.empty() ? std::to_string(d.day)
                                                : std::to_string(d.day) + " " + nsrText(d.nsrs));
        }
    }
    eachPart(draft.state, w);
    w.Line(kCompleteKey, draft.state.savedDaysComplete ? "1" : "0");
    Checksum sum;
    // Must come before the checksum's own line is added: the sum covers all the text so far,
    // including the last line break.
    sum.Add(w.out);
    w.Line(kSumKey, hex(sum.Value()));
    return w.out;
}

std::optional<CardDraft> parseCardDraft(std::string_view text, std::string* why) {
    const auto refuse = [why](const std::string& reason) -> std::optional<CardDraft> {
        if (why) {
            *why = reason;
        }
        return std::nullopt;
    };
    if (text.size() > kMaxSize) {
        return refuse("arquivo grande demais para um rascunho");
    }
    // The three first lines differ in their final digit, so at most one matches. With neither
    // older one, format 3 is assumed and tested next.
    const bool format1 = text.starts_with(kFirstLineOfFormat1);
    const bool format2 = text.starts_with(kFirstLineOfFormat2);
    const std::string_view firstLine = format1   ? kFirstLineOfFormat1
                                       : format2 ? kFirstLineOfFormat2
                                                 : kFirstLine;
    // The line break must follow at once, so a longer number such as "formato 35" is not taken for
    // format 3. The size is tested first because the text may end right there.
    if (!text.starts_with(firstLine) || text.size() == firstLine.size() ||
        text[firstLine.size()] != '\n') {
        return refuse("não é um rascunho de cartão deste programa");
    }
    // The last line holds the checksum of everything before it.
    if (!text.ends_with('\n')) {
        return refuse("o arquivo está incompleto");
    }
    // The search starts before the final line break and finds the one that ends the line above. If
    // the text is just its first line, rfind gives npos and adding 1 wraps to 0; `last` is then
    // the first line itself, which cannot equal the checksum line.
    const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    const std::string_view last = text.substr(lastStart, text.size() - lastStart - 1);
    Checksum sum;
    sum.Add(text.substr(0, lastStart));
    if (last != std::string(kSumKey) + "=" + hex(sum.Value())) {
        return refuse("o arquivo está danificado (a soma de conferência não bate)");
    }

    Reader r;
    std::vector<DraftDay> days;
    std::vector<StoredDay> savedDays;
    std::vector<std::string_view> clockDays;
    // The lines between the first and the checksum. Having passed the checksum, lastStart is at
    // least firstLine.size() + 1, so the length cannot wrap; each line here still has its line
    // break, so find succeeds below.
    std::string_view body = text.substr(firstLine.size() + 1, lastStart - firstLine.size() - 1);
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        const std::string_view line = body.substr(0, end);
        body.remove_prefix(end + 1);
        // Splits at the first '=', so a value may contain others.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            return refuse("linha sem \"=\"");
        }
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (name == kDayKey) {
            const std::size_t a = value.find(' ');
            // Finds the two blanks: in "5 1800 0" a is 1 and b is 6, and the extra hours are the
            // four characters between. With fewer blanks b is npos and the line is refused; with
            // more, the last number fails to parse.
            const std::size_t b = a == std::string_view::npos ? a : value.find(' ', a + 1);
            const auto day = number(value.substr(0, a), 1, DayArray::kDays);
            const auto extra = b == std::string_view::npos
                                   ? std::nullopt
                                   : number(value.substr(a + 1, b - a - 1), 0, kMaxSeconds);
            const auto noturna = b == std::string_view::npos
                                     ? std::nullopt
                                     : number(value.substr(b + 1), 0, kMaxSeconds);
            // Requires strictly ascending days, which also rules out a repeated one.
            if (!day || !extra || !noturna || (!days.empty() && days.back().day >= *day)) {
                return refuse("dia salvo inválido");
            }
            days.push_back({static_cast<int>(*day), TimeValue::FromSeconds(*extra),
                            TimeValue::FromSeconds(*noturna)});
        } else if (name == kSavedDayKey && !format1) {
            const auto day = savedDayOfLine(value);
            if (!day || (!savedDays.empty() && savedDays.back().day >= day->day)) {
                return refuse("dia guardado inválido");
            }
            savedDays.push_back(*day);
        } else if (name == kClockDayKey && !format1 && !format2) {
            // Kept for later, since a clock line can be applied only once its "guardado" line has
            // been read. The view points into `text`, which outlives it.
            clockDays.push_back(value);
        } else if (!r.lines.emplace(std::string(name), std::string(value)).second) {
            return refuse("linha repetida: " + std::string(name));
        }
    }
    for (const std::string_view clockDay : clockDays) {
        if (!readClockDay(clockDay, savedDays)) {
            return refuse("dia do relógio inválido");
        }
    }
    CardDraft draft;
    eachCardPart(draft, r);
    // In the older formats correction lines are not looked for, so any present are refused below
    // as unknown.
    if (!format1 && !format2) {
        draft.correction = readCorrection(r, draft.controle);
    }
    eachPart(draft.state, r);
    // A draft of format 1 kept no day whole: a card with days saved then goes on without them.
    int complete = days.empty() ? 1 : 0;
    if (!format1) {
        // From format 2 on the line is required, and its value replaces the guess made from
        // `days`.
        r.Number(kCompleteKey, complete, 0, 1);
    }
    // Comes before the test for leftovers: a misspelt name causes both errors, and the absent line
    // is the one reported.
    if (!r.why.empty()) {
        return refuse(r.why);
    }
    if (!r.lines.empty()) {
        return refuse("linha desconhecida: " + r.lines.begin()->first);
    }
    draft.days = std::move(days);
    draft.state.savedDays = std::move(savedDays);
    draft.state.savedDaysComplete = complete == 1;
    return draft;
}

}  // namespace calc
