/*
 * Draws a payroll table, one row per card, as landscape A4 PDF pages that go out through a byte
 * sink. Add draws its row at once, starting a page when there is none yet or the row does not fit;
 * the notes met on the way are only numbered in the row, and Finish prints their texts below the
 * table. The steps share the position `y`, the page count and the top of the open table, so each
 * must leave them right for the next. A sink's failure surfaces from Add or Finish.
 */
#include "print/pdf/PayrollSummary.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>
#include <vector>

#include "print/pdf/SheetFont.h"
#include "print/pdf/SheetPage.h"
#include "print/pdf/SinkDevice.h"

namespace print {

namespace {

using namespace sheetpage;

using rules::SummaryColumn;

// A column of the table: what it shows, its width in millimetres, its title and where its text
// sits.
struct Column {
    SummaryColumn column;
    double widthMm;
    QString title;
    Qt::Alignment align;
};

// The short titles under "Horas".
QString figureTitle(SummaryColumn c) {
    // A column without a case of its own gets "DSR", so only figure columns belong here; columnsOf
    // takes them from rules::figureColumns.
    switch (c) {
        case SummaryColumn::Ordinary:
            return QStringLiteral("Normais");
        case SummaryColumn::Extra50:
            return QStringLiteral("Extras 50%");
        case SummaryColumn::Hours100:
            return QStringLiteral("100%");
        case SummaryColumn::Night:
            return QStringLiteral("Noturnas");
        case SummaryColumn::NightReduced:
            return QStringLiteral("Reduzidas");
        case SummaryColumn::Short:
            return QStringLiteral("a Menor");
        default:
            return QStringLiteral("DSR");
    }
}

std::vector<Column> columnsOf(const rules::Options& options) {
    std::vector<Column> out = {
        {SummaryColumn::Card, 14, QStringLiteral("Ficha"), Qt::AlignHCenter},
        {SummaryColumn::Name, 64, QStringLiteral("Nome"), Qt::AlignLeft},
        {SummaryColumn::Month, 32, QStringLiteral("Mês"), Qt::AlignLeft},
    };
    for (const SummaryColumn c : rules::figureColumns(options)) {
        out.push_back({c, 19, figureTitle(c), Qt::AlignHCenter});
    }
    double used = 0;
    for (const Column& c : out) {
        used += c.widthMm;
    }
    // The notes get what is left of the sheet's 297 mm between the margins, so the table fills the
    // width exactly. With five figure columns, 110 + 5 * 19 = 205 mm are used, and 92 mm less the
    // two margins remain. TableTitles and CloseTable find the figures by position, so three
    // columns must stay before them and only this one after.
    out.push_back({SummaryColumn::Notes, 297 - 2 * kMarginMm - used, QStringLiteral("Observações"),
                   Qt::AlignLeft});
    return out;
}

}  // namespace

// What lasts as long as the document. The members are built in the order they are declared, and
// that order matters: the writer needs the device, the faces need the writer, the columns need the
// header. Destruction runs backwards, so the painter goes before the writer and the writer before
// the device.
struct PayrollSummaryWriter::Drawing {
    struct Face {
        // The metrics are taken for the given device and not for the screen, so the widths
        // measured match what is drawn on the page.
        Face(const QFont& f, QPaintDevice* device) : font(f), metrics(f, device) {}
        QFont font;
        QFontMetricsF metrics;
    };

    Drawing(ByteSink sink, SummaryHeader h)
        : device(std::move(sink)),
          writer(&device),
          header(std::move(h)),
          title(sheetFont(13, true), Prepared()),
          text(sheetFont(9, false), &writer),
          small(sheetFont(7.5, false), &writer),
          columnTitle(sheetFont(7, true), &writer),
          body(sheetFont(8, false), &writer),
          columns(columnsOf(header.options)) {
        painter.begin(&writer);
        // The page layout has no margins, so writer.width() spans the whole sheet and the margins
        // are taken off here.
        width = writer.width() - 2 * mm(kMarginMm);
        bottom = writer.height() - mm(kMarginMm);
        double x = mm(kMarginMm);
        for (const Column& c : columns) {
            left.push_back(x);
            x += mm(c.widthMm);
        }
        right = x;
        line.setWidthF(mm(0.2));
        line.setColor(Qt::black);
        thin.setWidthF(mm(0.1));
        thin.setColor(QColor(140, 140, 140));
    }

    // Called while `title`, the first face, is being built, so that the resolution and page size
    // are set before any text is measured and before painter.begin().
    QPdfWriter* Prepared() {
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setCreator(QStringLiteral("Sistema Dalvek"));
        writer.setTitle(QStringLiteral("Resumo para a folha de pagamento"));
        return &writer;
    }

    // A text in the box, vertically centred, cut with "…" when it does not fit.
    void Text(const Face& face, const QRectF& box, Qt::Alignment align, const QString& shown) {
        painter.setFont(face.font);
        const double padding = mm(0.8);
        const double room = std::max(0.0, box.width() - 2 * padding);
        const QString fitted = face.metrics.elidedText(shown, Qt::ElideRight, room);
        const double advance = face.metrics.horizontalAdvance(fitted);
        double x = box.left() + padding;
        if (align & Qt::AlignHCenter) {
            x = box.center().x() - advance / 2;
        } else if (align & Qt::AlignRight) {
            x = box.right() - padding - advance;
        }
        // Centres the band from ascent to descent: a box 20 high with ascent 8 and descent 2 gives
        // 13, so the text runs from 5 to 15.
        const double baseline =
            box.top() + (box.height() + face.metrics.ascent() - face.metrics.descent()) / 2;
        painter.drawText(QPointF(x, baseline), fitted);
    }

    // A paragraph over the width, broken between words, from `top`; returns where it ends.
    double Paragraph(const Face& face, double top, const QString& paragraph) {
        painter.setFont(face.font);
        QStringList lines;
        QString current;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // A word wider than the line by itself gets a line of its own, uncut; the test for an
            // empty `current` keeps a blank line from going out before it.
            if (!current.isEmpty() && face.metrics.horizontalAdvance(longer) > width) {
                lines << current;
                current = word;
            } else {
                current = longer;
            }
        }
        // The last line is still pending here. An empty paragraph leaves one empty line, which
        // moves the position down all the same.
        lines << current;
        double y = top;
        for (const QString& l : lines) {
            painter.drawText(QPointF(mm(kMarginMm), y + face.metrics.ascent()), l);
            y += face.metrics.lineSpacing();
        }
        return y;
    }

    // The page's title and number; on the first, what the summary is of; then the table's
    // titles, unless the page is only for the notes.
    void PageTop(bool table = true) {
        const double margin = mm(kMarginMm);
        ++pages;
        // The PDF writer begins with a page of its own, so newPage() is called only from the
        // second page on.
        if (pages > 1) {
            writer.newPage();
        }
        painter.setPen(line);
        y = margin;
        Text(title, QRectF(margin, y, width, mm(7)), Qt::AlignHCenter,
             QStringLiteral("RESUMO PARA A FOLHA DE PAGAMENTO"));
        Text(small, QRectF(margin, y, width, mm(7)), Qt::AlignRight,
             QStringLiteral("Página %1").arg(pages));
        y += mm(9);
        if (pages == 1) {
            Text(text, QRectF(margin, y, width * 0.7, mm(5)), Qt::AlignLeft,
                 QStringLiteral("Empresa: ") + drawable(header.company.value_or("")));
            Text(text, QRectF(margin + width * 0.7, y, width * 0.3, mm(5)), Qt::AlignRight,
                 drawable(header.employerId));
            y += mm(5);
            Text(small, QRectF(margin, y, width, mm(4.5)), Qt::AlignLeft, drawable(header.issued));
            y += mm(5);
            y = Paragraph(small, y,
                          QStringLiteral("Regras de cálculo: ") + drawable(header.optionsText)) +
                mm(3);
        }
        if (table) {
            TableTitles();
        }
    }

    void TableTitles() {
        const double groupHeight = mm(4.2);
        const double titleHeight = mm(4.6);
        const int count = static_cast<int>(columns.size());
        // Card, name and month take places 0 to 2 and the notes the last. With five figures count
        // is 9 and the group runs from 3 to 7; left[lastFigure + 1] is then the left edge of the
        // notes, where the group ends.
        const int firstFigure = 3;
        const int lastFigure = count - 2;
        tableTop = y;
        Text(columnTitle,
             QRectF(left[firstFigure], y, left[lastFigure + 1] - left[firstFigure], groupHeight),
             Qt::AlignHCenter, QStringLiteral("Horas"));
        for (int c = 0; c < count; ++c) {
            const bool grouped = c >= firstFigure && c <= lastFigure;
            Text(columnTitle,
                 QRectF(left[c], grouped ? y + groupHeight : y, mm(columns[c].widthMm),
                        grouped ? titleHeight : groupHeight + titleHeight),
                 columns[c].align, columns[c].title);
        }
        painter.drawLine(QPointF(left[firstFigure], y + groupHeight),
                         QPointF(left[lastFigure + 1], y + groupHeight));
        y += groupHeight + titleHeight;
        rowsTop = y;
    }

    // The frame of the page's table, from its titles to `y`.
    void CloseTable() {
        // A negative tableTop means that no table is open, as on a page that holds only notes.
        if (tableTop < 0) {
            return;
        }
        const double groupHeight = mm(4.2);
        const int count = static_cast<int>(columns.size());
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(mm(kMarginMm), tableTop, right - mm(kMarginMm), y - tableTop));
        painter.drawLine(QPointF(mm(kMarginMm), rowsTop), QPointF(right, rowsTop));
        for (int c = 1; c < count; ++c) {
            // Only the separators between two figure columns start below "Horas"; the group's
            // outer edges, c = 3 and c = count - 1, run the full height. groupHeight must equal
            // the one in TableTitles, or they miss the line under that heading.
            const bool insideGroup = c > 3 && c <= count - 2;
            painter.drawLine(QPointF(left[c], insideGroup ? tableTop + groupHeight : tableTop),
                             QPointF(left[c], y));
        }
        tableTop = -1;
    }

    void Row(const rules::SummaryCard& card) {
        const double row = mm(kRowMm);
        // The frame's height is known only after the page's last row, so the table is closed
        // before PageTop moves `y` to the next page.
        if (pages == 0) {
            PageTop();
        } else if (y + row > bottom) {
            CloseTable();
            PageTop();
        }
        // The first row under the titles needs no thin line, because CloseTable draws the heavier
        // one at rowsTop.
        if (y > rowsTop) {
            painter.setPen(thin);
            painter.drawLine(QPointF(mm(kMarginMm), y), QPointF(right, y));
            // Texts take their colour from the pen too, so without this the cells would come out
            // grey.
            painter.setPen(line);
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            QString cell;
            switch (columns[c].column) {
                case SummaryColumn::Month:
                    cell = drawable(card.mes);
                    if (card.year) {
                        cell += QStringLiteral("/%1").arg(*card.year);
                    }
                    break;
                case SummaryColumn::Notes:
                    for (const std::string& n : card.payroll.notes) {
                        const auto known = std::find(notes.begin(), notes.end(), n);
                        // Taken before push_back, which may move the vector and leave `known`
                        // dangling. With two notes stored, a new one gets 3, the number End prints
                        // beside its text; a repeated note gets its first number again.
                        const auto number = known - notes.begin() + 1;
                        if (known == notes.end()) {
                            notes.push_back(n);
                        }
                        cell += (cell.isEmpty() ? QString() : QStringLiteral(" ")) +
                                QStringLiteral("(%1)").arg(number);
                    }
                    break;
                default:
                    cell = drawable(rules::summaryCell(card, columns[c].column));
                    break;
            }
            if (!cell.isEmpty()) {
                Text(body, QRectF(left[c], y, mm(columns[c].widthMm), row), columns[c].align, cell);
            }
        }
        y += row;
    }

    void End() {
        // With no card added, the document still gets one page with its headings and an empty
        // table.
        if (pages == 0) {
            PageTop();
        }
        CloseTable();
        y += mm(3);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (y + small.metrics.lineSpacing() * 2 > bottom) {
                // The table is closed by now, so a page started here takes no column titles and
                // needs no frame.
                PageTop(false);
            }
            y = Paragraph(small, y, QStringLiteral("(%1) ").arg(i + 1) + drawable(notes[i]));
        }
        // Ending the painter makes the writer complete the PDF, so bytes still reach the device
        // here; Finish therefore looks for a failure afterwards.
        painter.end();
    }

    // Throws the failure held by the device from here, outside Qt's drawing calls.
    void RethrowSinkFailure() const {
        if (device.Failure()) {
            std::rethrow_exception(device.Failure());
        }
    }

    SinkDevice device;
    QPdfWriter writer;
    QPainter painter;
    SummaryHeader header;
    Face title, text, small, columnTitle, body;
    std::vector<Column> columns;
    std::vector<double> left;
    std::vector<std::string> notes;  // each once, numbered from 1 in the order met
    QPen line, thin;
    double width = 0, right = 0, bottom = 0;
    double y = 0, tableTop = -1, rowsTop = 0;
    int pages = 0;
    bool finished = false;
};

PayrollSummaryWriter::PayrollSummaryWriter(ByteSink sink, SummaryHeader header)
    : drawing_(std::make_unique<Drawing>(std::move(sink), std::move(header))) {}

PayrollSummaryWriter::~PayrollSummaryWriter() {
    // Still active only when End has not run to its end. Abandon comes first, because ending the
    // painter writes the rest of the PDF to the device.
    if (drawing_->painter.isActive()) {
        drawing_->device.Abandon();
        drawing_->painter.end();
    }
}

void PayrollSummaryWriter::Add(const rules::SummaryCard& card) {
    // Checked before drawing, so that nothing is drawn once a failure is known, and again after
    // it, so that a failure this row brought out is reported at once.
    drawing_->RethrowSinkFailure();
    drawing_->Row(card);
    ++cards_;
    drawing_->RethrowSinkFailure();
}

void PayrollSummaryWriter::Finish() {
    if (!drawing_->finished) {
        // Set before End, so that a second call draws nothing and only throws an earlier sink
        // failure again.
        drawing_->finished = true;
        drawing_->End();
    }
    drawing_->RethrowSinkFailure();
}

}  // namespace print
