// The draft of a pending card as the text of its file: everything comes back as it was
// written, and a damaged, cut or foreign file is refused without harm.
#include <gtest/gtest.h>

#include <random>

#include "calc/CardDraft.h"
#include "calc/Checksum.h"

using calc::CardDraft;
using calc::TimeValue;

namespace {

// The state is filled by hand rather than calculated, with values spread over many fields so that
// one lost or swapped in writing or reading shows up. Other tests replace exact pieces of the text
// this draft produces, so changing a value here can break their replacements.
CardDraft aDraft() {
    CardDraft d;
    d.database = "/home/op/Sistema Dalvek/Dados/dalvek.db";
    d.controle = 42;
    // The percent sign is the escape character of the format and must itself be escaped. The
    // quotes and accented letters have to pass through as they are.
    d.nome = "José da Conceição 100% \"Zé\"";
    d.mes = "Março";
    // These are the days already saved into the row, each with its extra and then its night hours.
    // The 30 seconds of day 4 check that seconds survive here, although the per-day arrays below
    // hold only hours and minutes.
    d.days = {{3, TimeValue::FromHMS(1, 30), TimeValue::FromHMS(0, 45)},
              {4, TimeValue(), TimeValue::FromHMS(2, 0, 30)}};
    d.texts = {"08:00", "22:00", "02:00", "03:00", "06:30", "07:30", "07:00", "00:00", "00:30"};
    calc::CalcState& s = d.state;
    s.dia = 4;
    s.hdiaria = TimeValue::FromHMS(8, 0);
    s.periodo1 = TimeValue::FromHMS(4, 0);
    s.periodo2 = TimeValue::FromHMS(3, 30);
    s.htrab = TimeValue::FromHMS(7, 30);
    s.hnoturna = TimeValue::FromHMS(7, 0);
    s.noturna1p = TimeValue::FromHMS(4, 0);
    s.extraH = 0;
    s.noturnaH = 7;
    s.trabH = 7;
    s.trabM = 30;
    s.menorM = 30;
    // The arrays are indexed by day number, so slot 3 belongs to day 3.
    s.diasTrabH[3] = 9;
    s.diasTrabM[3] = 15;
    s.diasTrabH[4] = 7;
    s.diasTrabM[4] = 30;
    s.diasExtraH[3] = 1;
    s.diasExtraM[3] = 30;
    s.diasNoturnaM[3] = 45;
    s.diasNoturnaH[4] = 2;
    s.diasMenorM[4] = 30;
    // Slot 31 is the last one and 23:59 the largest time it can hold, so an array written or read
    // one entry short is noticed.
    s.diasMenorH[31] = 23;
    s.diasMenorM[31] = 59;
    s.totTrabH = 152;
    s.txtTrabH = "152";
    calc::StoredDay day3;
    day3.day = 3;
    day3.diaria = TimeValue::FromHMS(8, 0);
    day3.e1p = TimeValue::FromHMS(7, 0);
    day3.s1p = TimeValue::FromHMS(12, 0);
    day3.e2p = TimeValue::FromHMS(13, 0);
    day3.s2p = TimeValue::FromHMS(23, 15);
    day3.trab = TimeValue::FromHMS(9, 15);
    day3.noturna = TimeValue::FromHMS(0, 45);
    day3.extra = TimeValue::FromHMS(1, 30);
    // Day 4 starts as a copy of day 3, so a field not set again below, such as diaria, keeps the
    // value of day 3.
    calc::StoredDay day4 = day3;
    day4.day = 4;
    day4.e1p = TimeValue::FromHMS(22, 0);
    day4.s1p = TimeValue::FromHMS(2, 0);
    day4.e2p = TimeValue::FromHMS(3, 0);
    day4.s2p = TimeValue::FromHMS(6, 30);
    day4.trab = TimeValue::FromHMS(7, 30);
    day4.noturna = TimeValue::FromHMS(2, 0);
    day4.extra = TimeValue();
    day4.menor = TimeValue::FromHMS(0, 30);
    s.savedDays = {day3, day4};
    return d;
}

// The text with its checksum line made anew, as a file written on purpose would have it.
std::string withFreshSum(std::string text) {
    // The last "soma=" is the one to cut, since a name may contain the same letters earlier on. A
    // text without any makes erase throw, so callers must pass one that has the line.
    text.erase(text.rfind("soma="));
    calc::Checksum sum;
    sum.Add(text);
    // Sixteen hexadecimal digits and the closing zero byte. The sum is padded with zeros on the
    // left and covers everything before its own line, including the line break.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum.Value()));
    return text + "soma=" + hex + "\n";
}

// Only the first match is replaced, so the piece searched for must be long enough to hit the
// intended line. If it is missing, the test is marked as failed and the text comes back unchanged,
// which keeps a case from passing unnoticed after the format changes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(CardDraft, ComesBackAsItWasWritten) {
    const CardDraft draft = aDraft();
    const std::string text = calc::formatCardDraft(draft);
    EXPECT_TRUE(text.starts_with("Sistema Dalvek: rascunho de cartão, formato 3\n"));
    EXPECT_EQ(text.find("correcao."), std::string::npos) << text;  // a new card
    EXPECT_EQ(text.find("relogio="), std::string::npos) << text;   // its days typed
    // The percent sign is written as %25, while the quotes and the accented letters stand
    // unescaped.
    EXPECT_NE(text.find("\nnome=José da Conceição 100%25 \"Zé\"\n"), std::string::npos) << text;

    std::string why;
    const auto read = calc::parseCardDraft(text, &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->database, draft.database);
    EXPECT_EQ(read->controle, 42);
    EXPECT_EQ(read->nome, draft.nome);
    EXPECT_EQ(read->mes, "Março");
    EXPECT_EQ(read->days, draft.days);
    EXPECT_EQ(read->texts, draft.texts);
    EXPECT_EQ(read->state.dia, 4);
    EXPECT_EQ(read->state.diasMenorM[31], 59);
    EXPECT_EQ(read->state.htrab, TimeValue::FromHMS(7, 30));
    EXPECT_EQ(read->state.savedDays, draft.state.savedDays);
    EXPECT_TRUE(read->state.savedDaysComplete);
    EXPECT_FALSE(read->correction);
    // Writing the draft that was read and comparing whole texts covers the written fields that
    // have no check of their own above.
    EXPECT_EQ(calc::formatCardDraft(*read), text);  // every other part too
}

// The draft of a correction: the card it corrects, the fingerprint of its row as opened, its
// year and employee; a day from the clock keeps its origin and NSRs, a day without NSRs too.
CardDraft aCorrection() {
    CardDraft draft = aDraft();
    // The corrected card has the same number as the draft, 42, as the reader demands. The
    // fingerprint begins with zeros on purpose, so that writing it without padding to 16 digits
    // would be caught.
    draft.correction = calc::DraftCorrection{42, 0x00c0ffee12345678ULL, 2026, "12345678901"};
    draft.state.savedDays[0].origin = calc::DayOrigin::Clock;
    draft.state.savedDays[0].nsrs = {17, 18, 19, 20};
    // The second saved day, day 4, comes from the clock with no NSRs. It is written as "relogio=4"
    // with nothing after the number, and must still come back as a clock day.
    draft.state.savedDays[1].origin = calc::DayOrigin::Clock;
    return draft;
}

TEST(CardDraft, ACorrectionComesBackAsACorrection) {
    const CardDraft draft = aCorrection();
    const std::string text = calc::formatCardDraft(draft);
    // Each piece starts and ends with a line break, so it matches only a whole line and not part
    // of a longer one.
    for (const char* line : {"\ncorrecao.controle=42\n", "\ncorrecao.impressao=00c0ffee12345678\n",
                             "\ncorrecao.ano=2026\n", "\ncorrecao.cpfpis=12345678901\n",
                             "\nrelogio=3 17,18,19,20\n", "\nrelogio=4\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    std::string why;
    const auto read = calc::parseCardDraft(text, &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->correction, draft.correction);
    EXPECT_EQ(read->state.savedDays, draft.state.savedDays);
    EXPECT_EQ(calc::formatCardDraft(*read), text);

    // A correction of a card without a year.
    CardDraft noYear = draft;
    // A missing year and an empty cpfPis must come back just as absent, neither refused nor turned
    // into some value.
    noYear.correction->year.reset();
    noYear.correction->cpfPis.clear();
    const auto again = calc::parseCardDraft(calc::formatCardDraft(noYear), &why);
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(again->correction, noYear.correction);
}

// A draft of the second format, written before corrections and days from the clock: a new card
// whose days were typed. Neither has a place in it.
TEST(CardDraft, ReadsADraftOfTheSecondFormatAsANewCard) {
    // This draft has no correction and no clock day, so changing the number in its first line is
    // enough to make a draft of the second format. The sum covers that line and has to be made
    // anew.
    const std::string text =
        withFreshSum(replaced(calc::formatCardDraft(aDraft()), "formato 3\n", "formato 2\n"));
    std::string why;
    const auto read = calc::parseCardDraft(text, &why);
    ASSERT_TRUE(read) << why;
    EXPECT_FALSE(read->correction);
    EXPECT_EQ(read->state.savedDays, aDraft().state.savedDays);
    EXPECT_TRUE(read->state.savedDaysComplete);

    // Here the lines of a correction stand under a heading of the second format. They are refused
    // as unknown rather than skipped, so a correction can't be taken for a new card.
    CardDraft correction = aDraft();
    correction.correction = aCorrection().correction;
    EXPECT_FALSE(calc::parseCardDraft(
        withFreshSum(replaced(calc::formatCardDraft(correction), "formato 3\n", "formato 2\n")),
        &why));
    EXPECT_EQ(why, "linha desconhecida: correcao.ano");
    // A clock day is refused in the same way, instead of coming back as a typed one.
    CardDraft clockDay = aDraft();
    clockDay.state.savedDays[1].origin = calc::DayOrigin::Clock;
    EXPECT_FALSE(calc::parseCardDraft(
        withFreshSum(replaced(calc::formatCardDraft(clockDay), "formato 3\n", "formato 2\n")),
        &why));
    EXPECT_EQ(why, "linha desconhecida: relogio");
}

// A draft written before the days were kept whole still continues its card: with the days
// saved into its row and the per-day arrays, but with no day whole, so its card is stored
// without days rather than with some of them.
TEST(CardDraft, ReadsADraftOfTheFirstFormatWithoutItsDaysWhole) {
    CardDraft draft = aDraft();
    // The whole days have to go before the text is made, because their guardado lines are unknown
    // to the first format.
    draft.state.savedDays.clear();
    std::string text = calc::formatCardDraft(draft);
    text = replaced(text, "formato 3\n", "formato 1\n");
    // The first format has no such line either. Its absence is read as days not complete, whereas
    // in the third format it is an error.
    text = replaced(text, "estado.diasCompletos=1\n", "");
    std::string why;
    const auto read = calc::parseCardDraft(withFreshSum(text), &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->days, draft.days);
    EXPECT_EQ(read->state.diasTrabH[3], 9);
    EXPECT_TRUE(read->state.savedDays.empty());
    EXPECT_FALSE(read->state.savedDaysComplete);
    // Written again, it is a draft of the new format that still says so.
    const auto again = calc::parseCardDraft(calc::formatCardDraft(*read));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->state.savedDaysComplete);

    // A day whole has no place in the first format.
    const std::string withDay = withFreshSum(
        replaced(text, "estado.dia=4\n", "estado.dia=4\nguardado=3 0 0 0 0 0 0 0 0 0\n"));
    EXPECT_FALSE(calc::parseCardDraft(withDay, &why));
    EXPECT_EQ(why, "linha desconhecida: guardado");
}

TEST(CardDraft, TextsWithLineBreaksAndControlsStayInTheirLine) {
    CardDraft draft = aDraft();
    // Written raw, this name would break into a second line that looks like the checksum. The line
    // breaks, the tab and the percent sign must all be escaped and restored.
    draft.nome = "linha\nsoma=0000000000000000\r\t%";
    const auto read = calc::parseCardDraft(calc::formatCardDraft(draft));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->nome, draft.nome);
}

TEST(CardDraft, RefusesEveryCutAndEveryChangedByte) {
    const std::string text = calc::formatCardDraft(aDraft());
    // The cuts run from the empty text to the one that lacks only its last line break.
    for (std::size_t size = 0; size < text.size(); ++size) {
        ASSERT_FALSE(calc::parseCardDraft(text.substr(0, size))) << "cut at " << size;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        // Flipping one bit always changes the byte, so no round tests an undamaged text. Each
        // round starts from a fresh copy, with exactly one byte wrong, and the bytes of the
        // checksum line get their turn too.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
        ASSERT_FALSE(calc::parseCardDraft(damaged)) << "byte " << i;
    }
}

TEST(CardDraft, RefusesAWellSummedFileOfAnotherShape) {
    const std::string text = calc::formatCardDraft(aDraft());
    // Most texts get a fitting sum, so that the reader gets past the checksum and refuses them for
    // the reason listed. The day arrays are written from day 1, so the 9 and 7 in diasTrabH are
    // days 3 and 4. Times of a whole day are in seconds: 28800 is 08:00, and 86400 is 24:00, the
    // first value too large. The space in "dia=4 " matters, since it picks the saved day's line
    // and not estado.dia, where a line break follows the 4.
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } refused[] = {
        {"another file", "[Horas]\nPATH=/x/\n", "não é um rascunho de cartão deste programa"},
        {"a later format", withFreshSum(replaced(text, "formato 3\n", "formato 4\n")),
         "não é um rascunho de cartão deste programa"},
        {"an hour out of its range",
         withFreshSum(replaced(text, "estado.diasTrabH=0 0 9 7 ", "estado.diasTrabH=0 0 24 7 ")),
         "valor inválido em estado.diasTrabH"},
        {"a day array one short",
         withFreshSum(replaced(text, "estado.diasMenorM=0 0 0 30 ", "estado.diasMenorM=0 0 30 ")),
         "valor inválido em estado.diasMenorM"},
        {"no card number", withFreshSum(replaced(text, "controle=42", "controle=0")),
         "valor inválido em controle"},
        {"a day beyond 31", withFreshSum(replaced(text, "estado.dia=4\n", "estado.dia=32\n")),
         "valor inválido em estado.dia"},
        {"a day saved twice", withFreshSum(replaced(text, "dia=4 ", "dia=3 ")),
         "dia salvo inválido"},
        {"a day whole saved twice", withFreshSum(replaced(text, "guardado=4 ", "guardado=3 ")),
         "dia guardado inválido"},
        {"a day whole beyond 31", withFreshSum(replaced(text, "guardado=4 ", "guardado=32 ")),
         "dia guardado inválido"},
        {"a day whole one time short",
         withFreshSum(replaced(text, "guardado=4 28800 ", "guardado=4 ")), "dia guardado inválido"},
        {"a time of a day whole past midnight",
         withFreshSum(replaced(text, "guardado=4 28800 ", "guardado=4 86400 ")),
         "dia guardado inválido"},
        {"no word on the days whole", withFreshSum(replaced(text, "estado.diasCompletos=1\n", "")),
         "falta a linha estado.diasCompletos"},
        {"a missing part", withFreshSum(replaced(text, "mes=Março\n", "")), "falta a linha mes"},
        {"an unknown part", withFreshSum(replaced(text, "mes=Março\n", "mes=Março\ncor=azul\n")),
         "linha desconhecida: cor"},
        {"a part twice", withFreshSum(replaced(text, "mes=Março\n", "mes=Março\nmes=Abril\n")),
         "linha repetida: mes"},
        {"a broken escape", withFreshSum(replaced(text, "100%25", "100%2")),
         "valor inválido em nome"},
        {"no line end", text.substr(0, text.size() - 1), "o arquivo está incompleto"},
    };
    for (const auto& r : refused) {
        std::string why;
        EXPECT_FALSE(calc::parseCardDraft(r.text, &why)) << r.name;
        // The message is compared as well, so a case refused for some other reason fails the test.
        EXPECT_EQ(why, r.why) << r.name;
    }
}

TEST(CardDraft, RefusesACorrectionOfAnotherShape) {
    const std::string text = calc::formatCardDraft(aCorrection());
    // The fingerprint must be exactly 16 lowercase hexadecimal digits; without its two leading
    // zeros it has 14. The line correcao.controle is what makes the draft a correction, so when it
    // is missing the other lines are reported as unknown, not as incomplete. A relogio line must
    // name a saved day, here 3 or 4, and name it only once.
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } refused[] = {
        {"another card corrected",
         withFreshSum(replaced(text, "correcao.controle=42\n", "correcao.controle=41\n")),
         "valor inválido em correcao.controle"},
        {"a short fingerprint",
         withFreshSum(replaced(text, "correcao.impressao=00c0ffee12345678",
                               "correcao.impressao=c0ffee12345678")),
         "valor inválido em correcao.impressao"},
        {"a fingerprint in capitals",
         withFreshSum(replaced(text, "correcao.impressao=00c0ffee12345678",
                               "correcao.impressao=00C0FFEE12345678")),
         "valor inválido em correcao.impressao"},
        {"a year out of its range",
         withFreshSum(replaced(text, "correcao.ano=2026\n", "correcao.ano=10000\n")),
         "valor inválido em correcao.ano"},
        {"a line of it missing", withFreshSum(replaced(text, "correcao.ano=2026\n", "")),
         "falta a linha correcao.ano"},
        {"its part without the card", withFreshSum(replaced(text, "correcao.controle=42\n", "")),
         "linha desconhecida: correcao.ano"},
        {"a clock day not saved", withFreshSum(replaced(text, "relogio=4\n", "relogio=5\n")),
         "dia do relógio inválido"},
        {"a clock day twice",
         withFreshSum(replaced(text, "relogio=4\n", "relogio=4\nrelogio=4 1\n")),
         "dia do relógio inválido"},
        {"a clock day's NSRs broken",
         withFreshSum(replaced(text, "relogio=3 17,18,19,20", "relogio=3 17,,19")),
         "dia do relógio inválido"},
    };
    for (const auto& r : refused) {
        std::string why;
        EXPECT_FALSE(calc::parseCardDraft(r.text, &why)) << r.name;
        EXPECT_EQ(why, r.why) << r.name;
    }
}

// Damaged drafts of every kind, made at random from a sound one (the seed fixes them): the
// reader never fails in any other way than refusing, and what it accepts it writes back the
// same. The fuzzer in fuzz/ does the same for as long as it is let run.
TEST(CardDraft, ReadsDamagedInputSafely) {
    // Starting from a correction with clock days puts those optional lines within reach of the
    // damage too.
    const std::string text = calc::formatCardDraft(aCorrection());
    std::mt19937 random(20261222);
    // The upper bound is included: pick(3) gives 0 to 3, which is why an index into the text is
    // picked with size() - 1.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(random);
    };
    int accepted = 0;
    for (int run = 0; run < 3000; ++run) {
        std::string damaged = text;
        // One to four edits are made. The loop stops on an empty text, where size() - 1 would wrap
        // round to a huge number.
        for (int edits = 1 + static_cast<int>(pick(3)); edits > 0 && !damaged.empty(); --edits) {
            const std::size_t at = pick(damaged.size() - 1);
            switch (pick(3)) {
                case 0:
                    damaged[at] = static_cast<char>(pick(255));
                    break;
                case 1:
                    // Up to 40 bytes are removed, possibly none; near the end, erase stops at the
                    // end of the text.
                    damaged.erase(at, pick(40));
                    break;
                case 2:
                    // A piece of the text is copied to another place, which can repeat or split
                    // lines. substr makes a separate copy first, so inserting it into the same
                    // string is well defined.
                    damaged.insert(at, damaged.substr(pick(damaged.size() - 1), pick(40)));
                    break;
                default:
                    // Everything from the chosen position on is cut off, and at position 0 nothing
                    // is left.
                    damaged.resize(at);
                    break;
            }
        }
        // Half of them with a sum that fits, so the reader's other checks are reached too.
        if (run % 2 == 0 && damaged.find("soma=") != std::string::npos) {
            damaged = withFreshSum(damaged);
        }
        if (const auto read = calc::parseCardDraft(damaged)) {
            ++accepted;
            // The result is not compared with the damaged text but with its own second writing:
            // what was accepted must be readable again and then give the same text.
            const std::string again = calc::formatCardDraft(*read);
            ASSERT_TRUE(calc::parseCardDraft(again));
            EXPECT_EQ(calc::formatCardDraft(*calc::parseCardDraft(again)), again);
        }
    }
    // Both bounds keep the test meaningful. With nothing accepted, the checks of writing back
    // would never run, and with everything accepted, no refusal would have been tried.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 3000);
}

}  // namespace
