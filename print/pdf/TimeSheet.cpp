/*
 * Turns time cards into an A4 PDF, a page for each card, in two stages. timeSheetText makes plain
 * strings of a card, with the payroll rules' figures when it has them, and draws nothing;
 * Drawing::Sheet then places those strings by a table of columns. TimeSheetWriter joins the two:
 * AddSheet runs both for a card and Finish closes the document, which a writer destroyed earlier
 * abandons. Bytes reach the caller's sink through SinkDevice, so a failure of the sink surfaces as
 * an exception at the next check in AddSheet or Finish.
 */
#include "print/pdf/TimeSheet.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/MonthName.h"
#include "calc/TimeText.h"
#include "print/pdf/SheetFont.h"
#include "print/pdf/SheetPage.h"
#include "print/pdf/SinkDevice.h"
#include "rules/PayrollTexts.h"

namespace print {

namespace {

// ---- the texts --------------------------------------------------------------------------

constexpr std::array<const char*, 7> kWeekdays = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};

// Pads a day to two digits: 7 gives "07" and 31 stays "31".
std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string hhmm(calc::TimeValue t) {
    return calc::formatHHMM(t);
}

}  // namespace

TimeSheetText timeSheetText(const TimeSheetCard& card, const std::optional<std::string>& company,
                            const std::string& employerId) {
    using namespace std::chrono;
    TimeSheetText text;
    text.title = "ESPELHO DE PONTO";
    text.company = "Empresa: " + company.value_or("");
    text.employer = employerId;
    text.employee = "Funcionário: " + card.row.NOME.value_or("");
    // The card's own identification wins and is printed as it stands; the number kept with the
    // days is used only without one, and gets its label here. With neither, the field stays empty.
    if (!card.employeeId.empty()) {
        text.cpfPis = card.employeeId;
    } else if (card.days && !card.days->cpfPis.empty()) {
        text.cpfPis = "CPF/PIS: " + card.days->cpfPis;
    }
    if (card.controle) {
        text.card = "Cartão N.º " + std::to_string(*card.controle);
    }

    // The month of a card with a year: its weekdays are known, and how many days it has.
    const std::string mes = card.row.MES.value_or("");
    // An unknown month name becomes 0, which makes the card undated; the year and month built from
    // it below are then not used for any date.
    const int monthNumber = calc::monthOfName(mes).value_or(0);
    const bool dated = card.days && card.days->year && monthNumber > 0;
    const std::chrono::year y{dated ? *card.days->year : 0};
    const std::chrono::month m{static_cast<unsigned>(monthNumber)};
    int monthDays = calc::CardRow::kDays;
    if (dated) {
        text.month = "Mês: " + std::string(calc::monthName(monthNumber)) + " de " +
                     std::to_string(static_cast<int>(y));
        // The calendar gives the last day, leap years included: February 2024 has 29 lines,
        // February 2023 has 28. An undated card stays at CardRow::kDays.
        monthDays =
            static_cast<int>(static_cast<unsigned>(year_month_day_last{y / m / last}.day()));
    } else {
        text.month = "Mês: " + mes;
    }

    const std::vector<calc::StoredDay> none;
    const std::vector<calc::StoredDay>& days = card.days ? card.days->days : none;
    int lines = monthDays;
    for (const calc::StoredDay& d : days) {
        // A kept day past the month's end still gets its line: day 31 stored in a dated month of
        // 30 days makes 31 lines, the last without a weekday. The cap stops a larger stored number
        // from adding lines beyond CardRow::kDays.
        lines = std::max(lines, std::min(d.day, calc::CardRow::kDays));  // never a kept day lost
    }
    // Under the rules: the day's figures as they give them, when an option changes any.
    const SheetRules* under = card.rules ? &*card.rules : nullptr;
    // Decides both the day's four hour figures and the month's four totals, so that the columns
    // and the totals under them come from the same source.
    const bool ruledFigures = under != nullptr && under->options.ChangesFigures();
    const std::vector<rules::DayPayroll> noDays;
    const std::vector<rules::DayPayroll>& ruled = under ? under->payroll.days : noDays;
    auto ruledDay = ruled.begin();
    auto kept = days.begin();
    for (int d = 1; d <= lines; ++d) {
        TimeSheetText::Line line;
        line.day = twoDigits(d);
        if (dated && d <= monthDays) {
            const weekday w{sys_days{y / m / std::chrono::day{static_cast<unsigned>(d)}}};
            // c_encoding counts from Sunday as 0, the order of kWeekdays: a Wednesday is 3 and
            // reads "Qua".
            line.weekday = kWeekdays[w.c_encoding()];
        }
        while (kept != days.end() && kept->day < d) {
            ++kept;
        }
        if (kept != days.end() && kept->day == d) {
            line.e1p = hhmm(kept->e1p);
            line.s1p = hhmm(kept->s1p);
            line.e2p = hhmm(kept->e2p);
            line.s2p = hhmm(kept->s2p);
            line.trab = hhmm(kept->trab);
            line.noturna = hhmm(kept->noturna);
            line.extra = hhmm(kept->extra);
            line.menor = hhmm(kept->menor);
        }
        // The remarks are indexed by day less one and may be fewer than the lines: with 10 of
        // them, day 10 takes the last and day 11 has none.
        if (static_cast<std::size_t>(d) <= card.remarks.size()) {
            line.remark = card.remarks[static_cast<std::size_t>(d - 1)];
        }
        while (ruledDay != ruled.end() && ruledDay->day < d) {
            ++ruledDay;
        }
        if (ruledDay != ruled.end() && ruledDay->day == d) {
            // Only the hours are replaced; the four times above stay as the card keeps them.
            if (ruledFigures) {
                line.trab = rules::hoursText(ruledDay->ordinary);
                line.noturna = rules::hoursText(ruledDay->night);
                line.extra = rules::hoursText(ruledDay->extra50);
                line.menor = rules::hoursText(ruledDay->shortHours);
            }
            // Filled whether or not the options show them: ruledColumns decides if these two
            // columns exist.
            line.hours100 = rules::hoursText(ruledDay->hours100);
            line.noturnaReduzida = rules::hoursText(ruledDay->nightReduced);
            const std::string remark = rules::dayRemarks(*ruledDay, under->options);
            if (!remark.empty()) {
                // The rules' remark goes after the card's own, with a space only when there is
                // something before it.
                line.remark += (line.remark.empty() ? "" : " ") + remark;
            }
        } else if (under != nullptr && dated && d <= monthDays &&
                   (under->options.sundaysAndHolidaysAt100 || under->options.dsrReflex)) {
            // A day not worked is named too: the sheet shows the month's rest days.
            rules::DayPayroll rest;
            // The day has no payroll entry, so one is built with just its weekday and holiday name
            // for dayRemarks to read. Its hours stay at their defaults, and no figure is written
            // to the line.
            rest.weekday = weekday{sys_days{y / m / std::chrono::day{static_cast<unsigned>(d)}}};
            rest.holidayName =
                under->calendar.HolidayName(y / m / std::chrono::day{static_cast<unsigned>(d)});
            const std::string remark = rules::dayRemarks(rest, under->options);
            if (!remark.empty()) {
                line.remark += (line.remark.empty() ? "" : " ") + remark;
            }
        }
        text.lines.push_back(std::move(line));
    }
    // The totals stored with the card come first, blank where it has none; the rules replace them
    // below only when ruledFigures holds.
    text.totalTrab = card.row.T_HDIURNA.value_or("");
    text.totalNoturna = card.row.T_HNOTURNA.value_or("");
    text.totalExtra = card.row.T_EXTRA.value_or("");
    text.totalMenor = card.row.H_MENOR.value_or("");
    if (!card.days) {
        text.note =
            "Este cartão foi gravado antes de o sistema guardar os horários de cada dia: constam "
            "apenas os totais do mês.";
    }
    if (under != nullptr) {
        const rules::Options& o = under->options;
        const rules::PayrollTotals& t = under->payroll.totals;
        text.underRules = true;
        text.shows100 = o.sundaysAndHolidaysAt100;
        text.showsReduced = o.reducedNightHour;
        if (ruledFigures) {
            text.totalTrab = rules::hoursText(t.ordinary);
            text.totalNoturna = rules::hoursText(t.night);
            text.totalExtra = rules::hoursText(t.extra50);
            text.totalMenor = rules::hoursText(t.shortHours);
        }
        text.totalHours100 = rules::hoursText(t.hours100);
        text.totalNoturnaReduzida = rules::hoursText(t.nightReduced);
        // Needs the known calendar as well as the option, since the sentence counts working days
        // and rest days.
        if (o.dsrReflex && under->payroll.calendarKnown) {
            text.dsr = "Reflexo das horas extras no DSR: " + rules::hoursText(t.dsr) + " (" +
                       rules::hoursText(t.extra50) + " de horas extras a 50%, " +
                       std::to_string(under->payroll.workingDays) + " dias úteis, " +
                       std::to_string(under->payroll.restDays) + " domingos e feriados).";
        }
        // A card stored before its days were kept has the note above already.
        if (card.days) {
            for (const std::string& n : under->payroll.notes) {
                text.note += (text.note.empty() ? "" : " ") + n;
            }
        }
        text.options = under->optionsText;
    }
    text.declaration =
        "Declaro que os horários registrados neste espelho de ponto são os efetivamente "
        "trabalhados por mim no mês.";
    text.placeAndDate = "Local e data: ";
    text.employeeSignature = "Assinatura do empregado";
    text.employerSignature = "Assinatura do empregador";
    return text;
}

namespace {

// ---- the page -------------------------------------------------------------------------------

using namespace sheetpage;

// The columns of the day table, from the left margin: their widths in millimetres, titles,
// where the text sits, the line's text and the total's under it (none: no total).
struct TableColumn {
    double widthMm;
    const char* title;
    Qt::Alignment align;
    // Pointers to members let one loop draw any column from a line, and its total from the sheet.
    // Drawing::Sheet reads the total of every hours' column without a null test, so each of those
    // has to name one.
    std::string TimeSheetText::Line::*cell;
    std::string TimeSheetText::*total = nullptr;
};
using Line = TimeSheetText::Line;
using Sheet = TimeSheetText;

// The sheet of the card as it keeps it: the day, its weekday, the two periods, four hours and
// the remarks.
const std::vector<TableColumn> kColumns = {
    {8, "Dia", Qt::AlignHCenter, &Line::day},
    {13, "Semana", Qt::AlignHCenter, &Line::weekday},
    {13, "Entrada", Qt::AlignHCenter, &Line::e1p},
    {13, "Saída", Qt::AlignHCenter, &Line::s1p},
    {13, "Entrada", Qt::AlignHCenter, &Line::e2p},
    {13, "Saída", Qt::AlignHCenter, &Line::s2p},
    {19, "Trabalhadas", Qt::AlignHCenter, &Line::trab, &Sheet::totalTrab},
    {16, "Noturnas", Qt::AlignHCenter, &Line::noturna, &Sheet::totalNoturna},
    {16, "Extras", Qt::AlignHCenter, &Line::extra, &Sheet::totalExtra},
    {16, "a Menor", Qt::AlignHCenter, &Line::menor, &Sheet::totalMenor},
    {46, "Observações", Qt::AlignLeft, &Line::remark},
};
// Both tables have to keep six columns before the hours, in the same order: Drawing::Sheet puts
// the period titles over columns 2 to 3 and 4 to 5 by number, and starts the totals here.
constexpr int kFirstHours = 6;  // the hours' columns follow the times

// The sheet under the rules: narrower times (their titles in a smaller font), the hours in the
// summary's order with the columns the options add, and the remarks in what is left of the
// width.
std::vector<TableColumn> ruledColumns(const TimeSheetText& t) {
    std::vector<TableColumn> columns = {
        {7, "Dia", Qt::AlignHCenter, &Line::day},
        {11.5, "Semana", Qt::AlignHCenter, &Line::weekday},
        {11.5, "Entrada", Qt::AlignHCenter, &Line::e1p},
        {11.5, "Saída", Qt::AlignHCenter, &Line::s1p},
        {11.5, "Entrada", Qt::AlignHCenter, &Line::e2p},
        {11.5, "Saída", Qt::AlignHCenter, &Line::s2p},
        {13, "Normais", Qt::AlignHCenter, &Line::trab, &Sheet::totalTrab},
        {t.shows100 ? 15.0 : 13.0, t.shows100 ? "Extras 50%" : "Extras", Qt::AlignHCenter,
         &Line::extra, &Sheet::totalExtra},
    };
    if (t.shows100) {
        columns.push_back({12, "100%", Qt::AlignHCenter, &Line::hours100, &Sheet::totalHours100});
    }
    columns.push_back({13, "Noturnas", Qt::AlignHCenter, &Line::noturna, &Sheet::totalNoturna});
    if (t.showsReduced) {
        columns.push_back({14, "Reduzidas", Qt::AlignHCenter, &Line::noturnaReduzida,
                           &Sheet::totalNoturnaReduzida});
    }
    columns.push_back({13, "a Menor", Qt::AlignHCenter, &Line::menor, &Sheet::totalMenor});
    double used = 0;
    for (const TableColumn& c : columns) {
        used += c.widthMm;
    }
    // What is left of 186 mm, the 210 of the paper less two margins of 12. With neither option the
    // columns before take 116.5 mm and the remarks get 69.5; with both they take 144.5 and leave
    // 41.5. A column added above narrows the remarks by its width.
    columns.push_back({210 - 2 * kMarginMm - used, "Observações", Qt::AlignLeft, &Line::remark});
    return columns;
}

}  // namespace

// The writer, its painter and what every page shares: the fonts and their metrics, measured
// once.
struct TimeSheetWriter::Drawing {
    // Members are built in the order of their declaration: device, writer, painter, then title,
    // whose Prepared() sets the resolution and the page before any font is measured. That is why
    // the other faces can take &writer directly, and why title has to stay the first of them.
    explicit Drawing(ByteSink sink)
        : device(std::move(sink)),
          writer(&device),
          title(sheetFont(13, true), Prepared()),
          header(sheetFont(9, false), &writer),
          headerBold(sheetFont(9, true), &writer),
          small(sheetFont(7.5, false), &writer),
          columnTitle(sheetFont(7, true), &writer),
          body(sheetFont(8, false), &writer),
          bodyBold(sheetFont(8, true), &writer),
          tiny(sheetFont(6, false), &writer),
          smallTitle(sheetFont(6, true), &writer) {
        // The page layout has to be set by now: begin() opens the document with its first page,
        // which is why AddSheet asks for a new page only from the second sheet on.
        painter.begin(&writer);
        // The width between the margins: 186 mm, about 8787 dots.
        width = writer.width() - 2 * mm(kMarginMm);
        line.setWidthF(mm(0.2));
        line.setColor(Qt::black);
        thin.setWidthF(mm(0.1));
        thin.setColor(QColor(140, 140, 140));
    }

    // A font of the sheet with its metrics on this device, measured once.
    struct Face {
        // Measuring against the device gives widths in its own dots, the units the boxes are in;
        // metrics made for a screen would place and cut the texts wrongly.
        Face(const QFont& f, QPaintDevice* device) : font(f), metrics(f, device) {}
        // The width of a text, kept: the sheets draw the same times, days and titles again and
        // again.
        double Width(const QString& text) {
            const auto known = widths.find(text);
            if (known != widths.end()) {
                return known->second;
            }
            const double advance = metrics.horizontalAdvance(text);
            // Past 4096 texts a new width is still measured but no longer kept, so a long run with
            // many different remarks does not grow the map without end.
            if (widths.size() < 4096) {
                widths.emplace(text, advance);
            }
            return advance;
        }
        QFont font;
        QFontMetricsF metrics;
        std::unordered_map<QString, double> widths;
    };

    // Draws a text in the box, vertically centred, cut with "…" when it does not fit: measured
    // once, and again only when it is cut.
    void Text(Face& face, const QRectF& box, Qt::Alignment align, const QString& text) {
        // The font is set only when it changes. Code that sets the painter's font elsewhere must
        // update current too, or the next text may come out in the wrong face.
        if (current != &face) {
            painter.setFont(face.font);
            current = &face;
        }
        const double padding = mm(0.8);
        // A box narrower than its padding gives no room rather than a negative one.
        const double room = std::max(0.0, box.width() - 2 * padding);
        QString shown = text;
        double advance = face.Width(text);
        if (advance > room) {
            shown = face.metrics.elidedText(text, Qt::ElideRight, room);
            // Centring and right alignment go by the width of what is drawn, so the whole text's
            // width no longer serves once it is cut.
            advance = face.metrics.horizontalAdvance(shown);
        }
        double x = box.left() + padding;
        if (align & Qt::AlignHCenter) {
            x = box.center().x() - advance / 2;
        } else if (align & Qt::AlignRight) {
            x = box.right() - padding - advance;
        }
        // Centres the height from ascent to descent, not the baseline itself. In a box 260 dots
        // high, with an ascent of 120 and a descent of 30, the baseline falls 175 below the top:
        // the text runs from 55 to 205, with 55 free on either side.
        const double baseline =
            box.top() + (box.height() + face.metrics.ascent() - face.metrics.descent()) / 2;
        painter.drawText(QPointF(x, baseline), shown);
    }
    void Text(Face& face, const QRectF& box, Qt::Alignment align, const std::string& text) {
        Text(face, box, align, drawable(text));
    }

    // A paragraph over the width, broken between words (the breaks found once for each text:
    // the same sentences end every page), from `top`; returns where it ends.
    double Paragraph(const Face& face, double top, const std::string& text) {
        // A new text gets an empty entry here, and a broken one has at least one line, even when
        // the text is empty, so an empty entry means not broken yet. The key leaves out the width
        // because it is the same for the whole document.
        std::vector<QString>& lines = paragraphs[{&face, text}];
        if (lines.empty()) {
            QString line;
            for (const QString& word : drawable(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                // A line closes before the word that would pass the width. Without the test for an
                // empty line, a word wider than the page would leave a blank line before it.
                if (!line.isEmpty() && face.metrics.horizontalAdvance(longer) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = longer;
                }
            }
            lines.push_back(line);
        }
        if (current != &face) {
            painter.setFont(face.font);
            current = &face;
        }
        const double pitch = face.metrics.lineSpacing();
        double y = top;
        for (const QString& line : lines) {
            // drawText takes the baseline, hence the ascent added to the line's top.
            painter.drawText(QPointF(mm(kMarginMm), y + face.metrics.ascent()), line);
            y += pitch;
        }
        return y;
    }

    // The writer set up for A4 pages at the sheet's resolution, before any font is measured on
    // it.
    QPdfWriter* Prepared() {
        // Runs while the members are still being built, so it may use only those declared before
        // title. The page gets no margins of its own: coordinates start at the paper's edge, and
        // the sheet adds kMarginMm itself.
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setCreator(QStringLiteral("Sistema Dalvek"));
        writer.setTitle(QStringLiteral("Espelho de ponto"));
        return &writer;
    }

    // A remark in its cell: on one line in the body's font when it fits there, else in a smaller
    // one, broken between words over two lines when it needs them, the second cut with "…" when
    // it is longer. Returns whether it was cut.
    bool Remark(const QRectF& box, const std::string& text) {
        const QString shown = drawable(text);
        const double padding = mm(0.8);
        const double room = std::max(0.0, box.width() - 2 * padding);
        // The room is worked out as Text does it, so a remark that passes here is drawn whole.
        if (body.Width(shown) <= room) {
            Text(body, box, Qt::AlignLeft, shown);
            return false;
        }
        QString first;
        QString rest;
        for (const QString& word : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Once a word has gone to the second line all later ones follow it unmeasured, even
            // one short enough for the first; otherwise the words would change order. Text cuts
            // the second line if it grows too long.
            if (!rest.isEmpty()) {
                rest += QLatin1Char(' ') + word;
                continue;
            }
            const QString longer = first.isEmpty() ? word : first + QLatin1Char(' ') + word;
            if (!first.isEmpty() && tiny.metrics.horizontalAdvance(longer) > room) {
                rest = word;
            } else {
                first = longer;
            }
        }
        if (rest.isEmpty()) {
            Text(tiny, box, Qt::AlignLeft, first);
            return false;
        }
        // In a row of 5.5 mm each line gets 2.45: the first from 0.3 to 2.75 and the second from
        // 2.75 to 5.2, which keeps both off the row's borders.
        const double half = box.height() / 2;
        Text(tiny, QRectF(box.left(), box.top() + mm(0.3), box.width(), half - mm(0.3)),
             Qt::AlignLeft, first);
        Text(tiny, QRectF(box.left(), box.top() + half, box.width(), half - mm(0.3)), Qt::AlignLeft,
             rest);
        return tiny.metrics.horizontalAdvance(rest) > room;
    }

    void Sheet(const TimeSheetText& t) {
        current = nullptr;  // a new page starts with the painter's font unknown
        const std::vector<TableColumn> ruled = t.underRules ? ruledColumns(t) : kColumns;
        const std::vector<TableColumn>& columns = ruled;
        // A card without rules has eleven columns, so its hours are columns 6 to 9; with both
        // options there are thirteen, and the hours run from 6 to 11.
        const int count = static_cast<int>(columns.size());
        const int lastHours = count - 2;  // the remarks are the last column
        std::vector<double> left;
        double right = mm(kMarginMm);
        for (const TableColumn& c : columns) {
            // left[c] is where column c starts, and right ends at the table's right edge, 198 mm
            // from the paper's left in either table.
            left.push_back(right);
            right += mm(c.widthMm);
        }
        Face& titles = t.underRules ? smallTitle : columnTitle;
        const double margin = mm(kMarginMm);
        double y = margin;
        // The title, and the card's number at the right.
        Text(title, QRectF(margin, y, width, mm(7)), Qt::AlignHCenter, t.title);
        Text(small, QRectF(margin, y, width, mm(7)), Qt::AlignRight, t.card);
        y += mm(9);
        painter.setPen(line);
        // Without an employer's text the company has the whole width; with one they share it 64 to
        // 36, so that neither is drawn over the other.
        Text(header, QRectF(margin, y, t.employer.empty() ? width : width * 0.64, mm(5)),
             Qt::AlignLeft, t.company);
        if (!t.employer.empty()) {
            Text(header, QRectF(margin + width * 0.64, y, width * 0.36, mm(5)), Qt::AlignRight,
                 t.employer);
        }
        y += mm(5);
        Text(headerBold, QRectF(margin, y, width * 0.64, mm(5)), Qt::AlignLeft, t.employee);
        Text(header, QRectF(margin + width * 0.64, y, width * 0.36, mm(5)), Qt::AlignRight,
             t.cpfPis);
        y += mm(5);
        Text(header, QRectF(margin, y, width, mm(5)), Qt::AlignLeft, t.month);
        y += mm(7);

        // The table's titles: the periods over their times, the hours over theirs.
        const double groupTop = y;
        const double groupHeight = mm(4.2);
        const double titleHeight = mm(4.6);
        const auto span = [&](int first, int last) {
            return QRectF(left[first], groupTop,
                          left[last] - left[first] + mm(columns[last].widthMm), groupHeight);
        };
        Text(titles, span(2, 3), Qt::AlignHCenter, QStringLiteral("1º Período"));
        Text(titles, span(4, 5), Qt::AlignHCenter, QStringLiteral("2º Período"));
        Text(titles, span(kFirstHours, lastHours), Qt::AlignHCenter, QStringLiteral("Horas"));
        y += groupHeight;
        for (int c = 0; c < count; ++c) {
            // The columns outside the groups take both rows of titles.
            const bool grouped = c >= 2 && c <= lastHours;
            // Text centres in the height it is given, so a title outside the groups sits in the
            // middle of the 8.8 mm that both rows take.
            Text(titles,
                 QRectF(left[c], grouped ? y : groupTop, mm(columns[c].widthMm),
                        grouped ? titleHeight : groupHeight + titleHeight),
                 columns[c].align, QString::fromUtf8(columns[c].title));
        }
        y += titleHeight;
        const double rowsTop = y;

        // A line for each day.
        const double row = mm(kRowMm);
        painter.setPen(thin);
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
            const double top = rowsTop + static_cast<double>(i) * row;
            // No thin line above the first day: the heavier one under the titles is drawn there
            // with the frame.
            if (i > 0) {
                painter.drawLine(QPointF(margin, top), QPointF(right, top));
            }
        }
        // Text is drawn in the pen's colour, so the black pen has to return before the cells, or
        // they would come out in the grey of the row lines.
        painter.setPen(line);
        std::vector<const TimeSheetText::Line*> cut;  // lines whose remarks did not fit
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
            const TimeSheetText::Line& l = t.lines[i];
            const double top = rowsTop + static_cast<double>(i) * row;
            for (int c = 0; c < count; ++c) {
                const std::string& cell = l.*columns[c].cell;
                // A day with nothing stored keeps its line and number, with the other cells blank
                // for want of text.
                if (cell.empty()) {
                    continue;
                }
                const QRectF box(left[c], top, mm(columns[c].widthMm), row);
                if (c == count - 1) {
                    if (Remark(box, cell)) {
                        // Points into t.lines, which does not change during this call, so the
                        // pointers hold until the remarks are printed under the table.
                        cut.push_back(&l);
                    }
                } else {
                    Text(c == 0 ? bodyBold : body, box, columns[c].align, cell);
                }
            }
        }
        y = rowsTop + static_cast<double>(t.lines.size()) * row;

        // The month's totals under the hours.
        const double totalsTop = y;
        // The label takes the six columns before the hours and sits against the first total.
        Text(bodyBold, QRectF(left[0], y, left[kFirstHours] - left[0], row), Qt::AlignRight,
             QStringLiteral("Totais do mês"));
        for (int c = kFirstHours; c <= lastHours; ++c) {
            Text(bodyBold, QRectF(left[c], y, mm(columns[c].widthMm), row), Qt::AlignHCenter,
                 t.*columns[c].total);
        }
        y += row;

        // The frame: around the titles, the days and the totals, the columns between.
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        // Drawn only now because y has reached the foot of the totals, which gives the frame its
        // height.
        painter.drawRect(QRectF(margin, groupTop, right - margin, y - groupTop));
        painter.drawLine(QPointF(margin, rowsTop), QPointF(right, rowsTop));
        painter.drawLine(QPointF(margin, totalsTop), QPointF(right, totalsTop));
        painter.drawLine(QPointF(left[2], groupTop + groupHeight),
                         QPointF(left[count - 1], groupTop + groupHeight));
        // Inside a group the lines start under its title; those of the hours go on through
        // the totals, which the others end over.
        for (int c = 1; c < count; ++c) {
            // For example, column 3 starts under its period's title and stops above the totals,
            // column 6 runs the whole height, and column 7 starts under the title and goes on
            // through the totals.
            const bool insideGroup = c == 3 || c == 5 || (c > kFirstHours && c <= lastHours);
            const double from = insideGroup ? groupTop + groupHeight : groupTop;
            const double to = c >= kFirstHours ? y : totalsTop;
            painter.drawLine(QPointF(left[c], from), QPointF(left[c], to));
        }

        y += mm(3);
        if (!t.dsr.empty()) {
            y = Paragraph(header, y, t.dsr) + mm(1);
        }
        if (!t.options.empty()) {
            y = Paragraph(small, y, t.options) + mm(1);
        }
        if (!t.note.empty()) {
            y = Paragraph(small, y, t.note) + mm(2);
        }
        // The remarks cut in their cells, whole, while the page has room above the declaration
        // and the signatures.
        const double remarksEnd = writer.height() - margin - mm(48);
        for (std::size_t i = 0; i < cut.size(); ++i) {
            const std::string remark = "Dia " + cut[i]->day + ": " + cut[i]->remark;
            // Asks for two lines, so that a remark of one line leaves another for what comes next,
            // be it a remark or the "…" that stands for the rest. The last remark is drawn without
            // this test.
            if (y + 2 * small.metrics.lineSpacing() > remarksEnd && i + 1 < cut.size()) {
                y = Paragraph(small, y, "…");
                break;
            }
            y = Paragraph(small, y, remark);
        }
        y = Paragraph(header, y + mm(2), t.declaration) + mm(9);
        // The place and date, and the two signatures: lines to fill in.
        Text(header, QRectF(margin, y - mm(5), mm(30), mm(5)), Qt::AlignLeft, t.placeAndDate);
        // The line to write on begins just after the label: Text sets the label 0.8 mm in and 1 mm
        // is added here, so 0.2 mm lies between them.
        const double labelEnd =
            margin + header.metrics.horizontalAdvance(drawable(t.placeAndDate)) + mm(1);
        painter.drawLine(QPointF(labelEnd, y - mm(1)), QPointF(margin + width * 0.62, y - mm(1)));
        y += mm(18);
        const double half = width / 2;
        for (int side = 0; side < 2; ++side) {
            // Each signature has half the width less 6 mm at either end: from 18 to 99 mm for the
            // employee and from 111 to 192 for the employer, measured from the paper's left edge.
            const double from = margin + side * half + mm(6);
            const double to = margin + (side + 1) * half - mm(6);
            painter.drawLine(QPointF(from, y), QPointF(to, y));
            Text(header, QRectF(from, y + mm(0.5), to - from, mm(5)), Qt::AlignHCenter,
                 side == 0 ? t.employeeSignature : t.employerSignature);
        }
    }

    // The device keeps its failure, so every later call throws it again and the writer cannot be
    // taken up after one.
    void RethrowSinkFailure() const {
        if (device.Failure()) {
            std::rethrow_exception(device.Failure());
        }
    }

    // The order of declaration matters both ways. The writer is built on the device and the faces
    // are measured on the writer; on destruction the painter goes before the writer, and the
    // writer before the device it writes through.
    SinkDevice device;
    QPdfWriter writer;
    QPainter painter;
    Face title, header, headerBold, small, columnTitle, body, bodyBold, tiny, smallTitle;
    const Face* current = nullptr;  // the painter's font
    std::map<std::pair<const Face*, std::string>, std::vector<QString>> paragraphs;
    QPen line, thin;
    double width = 0;
    bool finished = false;
};

// The document is begun here, but a failure of the sink meanwhile is not thrown: it waits for the
// first AddSheet or Finish.
TimeSheetWriter::TimeSheetWriter(ByteSink sink, std::optional<std::string> nomeEmpresa,
                                 std::string employerId)
    : drawing_(std::make_unique<Drawing>(std::move(sink))),
      nomeEmpresa_(std::move(nomeEmpresa)),
      employerId_(std::move(employerId)) {}

// An active painter means Finish was not reached, perhaps because an exception is passing. Abandon
// has to come before end(), which writes the close of the document: the other way round, the sink
// would get an unfinished document closed like a complete one.
TimeSheetWriter::~TimeSheetWriter() {
    if (drawing_->painter.isActive()) {
        drawing_->device.Abandon();
        drawing_->painter.end();
    }
}

// Draws a card on a page of its own; call it before Finish, which ends the painter. The failure is
// checked again after newPage because closing the previous page can write to the sink. One that
// comes up while this sheet is drawn is thrown by the next call.
void TimeSheetWriter::AddSheet(const TimeSheetCard& card) {
    drawing_->RethrowSinkFailure();
    if (sheets_ > 0) {
        drawing_->writer.newPage();
        drawing_->RethrowSinkFailure();
    }
    drawing_->Sheet(timeSheetText(card, nomeEmpresa_, employerId_));
    ++sheets_;
}

// Ending the painter writes the last page and the document's closing parts, so the sink can still
// fail there and the check comes after it. A second call writes nothing and only repeats a
// failure. Without this call the document stays incomplete.
void TimeSheetWriter::Finish() {
    if (!drawing_->finished) {
        drawing_->finished = true;
        drawing_->painter.end();
    }
    drawing_->RethrowSinkFailure();
}

void prepareTimeSheetFonts() noexcept {
    try {
        // The size and weight do not matter: the call is for the family that sheetFont finds once,
        // which loads the font files ahead of the first sheet. If finding it throws, the next call
        // starts over.
        sheetFont(8, false);
    } catch (...) {
        // The first sheet drawn tries again.
    }
}

// Collects the document in memory. The array is declared before the writer because the sink refers
// to it until the writer is destroyed. If a card throws, the writer abandons its document and the
// caller gets the exception, not part of a PDF. With no cards the result is still a document, its
// one page blank.
QByteArray timeSheetsPdf(std::span<const TimeSheetCard> cards,
                         const std::optional<std::string>& nomeEmpresa,
                         const std::string& employerId) {
    QByteArray pdf;
    TimeSheetWriter writer(
        [&pdf](std::string_view bytes) {
            pdf.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        },
        nomeEmpresa, employerId);
    for (const TimeSheetCard& card : cards) {
        writer.AddSheet(card);
    }
    writer.Finish();
    return pdf;
}

}  // namespace print
