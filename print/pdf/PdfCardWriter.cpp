#include "print/pdf/PdfCardWriter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTextLayout>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "print/CardLayout.h"
#include "print/pdf/SinkDevice.h"

namespace print {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kFontFamily = "DejaVu Sans Mono";
// For the letters DejaVu lacks: Chinese, Japanese and Korean (fonts-noto-cjk), then symbols and
// emoji (fonts-symbola). QPdfWriter embeds outline fonts only: a colour emoji font (bitmaps)
// comes out blank on the page, so a monochrome one comes before whatever else the system would
// choose.
constexpr const char* kFallbackFamilies[] = {"Noto Sans Mono CJK JP", "Symbola"};
constexpr int kResolution = 1200;  // dots per inch of the page's coordinates
constexpr double kMarginMm = 12.0;

// The monospaced font of the pages: the file of Debian's package, else whatever the system
// calls by that name, else its own fixed-pitch font; then the fonts for the other letters.
QFont pageFont() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
        const QStringList families =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString::fromLatin1(kFontFamily) : families.front();
    }();
    QFont font(family);
    if (!QFontDatabase::families().contains(family)) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    QStringList families{font.family()};
    for (const char* fallback : kFallbackFamilies) {
        families += QString::fromLatin1(fallback);
    }
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A stored text as it is drawn: what is not valid UTF-8 and every control character becomes
// "?", as on the dot-matrix printout, so nothing invisible or line-breaking reaches the page.
QString drawable(const std::string& line) {
    QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == QChar::ReplacementCharacter) {
            c = QLatin1Char('?');
        }
    }
    return text;
}

}  // namespace

PdfCardWriter::PdfCardWriter(ByteSink sink, std::optional<std::string> nomeEmpresa)
    : device_(std::make_unique<SinkDevice>(std::move(sink))),
      writer_(std::make_unique<QPdfWriter>(device_.get())),
      nomeEmpresa_(std::move(nomeEmpresa)) {
    writer_->setResolution(kResolution);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer_->setCreator(QStringLiteral("Sistema Dalvek"));
    writer_->setTitle(QStringLiteral("Fichas - Cartão Ponto"));
    painter_.begin(writer_.get());

    const double dotsPerMm = kResolution / 25.4;
    const double width = writer_->width() - 2 * kMarginMm * dotsPerMm;
    width_ = width;
    const double height = writer_->height() - 2 * kMarginMm * dotsPerMm;
    left_ = kMarginMm * dotsPerMm;
    top_ = kMarginMm * dotsPerMm;
    pitch_ = height / kLinesPerPage;

    // The size at which kColumns characters fill the width; a monospaced font's advance grows
    // with its size.
    font_ = pageFont();
    constexpr double kProbeSize = 10.0;
    font_.setPointSizeF(kProbeSize);
    const double advance = QFontMetricsF(font_, writer_.get()).horizontalAdvance(QLatin1Char('0'));
    font_.setPointSizeF(kProbeSize * (width / kColumns) / advance);
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    ascent_ = QFontMetricsF(font_, writer_.get()).ascent();
}

PdfCardWriter::~PdfCardWriter() {
    if (painter_.isActive()) {
        device_->Abandon();
        painter_.end();
    }
}

void PdfCardWriter::RethrowSinkFailure() const {
    if (device_->Failure()) {
        std::rethrow_exception(device_->Failure());
    }
}

void PdfCardWriter::AddCard(const calc::CardRow& row) {
    RethrowSinkFailure();
    if (line_ + kCardLines > kLinesPerPage) {
        writer_->newPage();
        line_ = 0;
        RethrowSinkFailure();
    }
    for (const std::string& text : cardText(row, nomeEmpresa_)) {
        DrawLine(drawable(text), top_ + line_ * pitch_ + ascent_);
        ++line_;
    }
    ++cardsWritten_;
    if (endsGroup(cardsWritten_)) {
        line_ += kLinesAfterGroup;
    }
}

// A line as the printout has it, from the left margin, on `baseline`. The line is drawn as the
// glyph runs of its layout, so the text map knows the glyphs the page gets, in their order; a
// line wider than the page (a name of wide letters) is narrowed to fit it.
void PdfCardWriter::DrawLine(const QString& text, double baseline) {
    textMap_.Learn(text, font_, writer_.get());
    QTextLayout layout(text, font_, writer_.get());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width_);
    layout.endLayout();
    painter_.save();
    painter_.translate(left_, baseline);
    if (line.naturalTextWidth() > width_) {
        painter_.scale(width_ / line.naturalTextWidth(), 1.0);
    }
    for (const QGlyphRun& run : layout.glyphRuns()) {
        textMap_.Drawn(run);
        painter_.drawGlyphRun(QPointF(0, -line.ascent()), run);
    }
    painter_.restore();
}

void PdfCardWriter::Finish() {
    if (!finished_) {
        finished_ = true;
        // Qt writes the fonts, and their maps of characters, at the end: where a map is wrong,
        // an update after them replaces it.
        std::string tail;
        const std::uint64_t tailStart = device_->Written();
        device_->CopyInto(&tail);
        painter_.end();
        device_->CopyInto(nullptr);
        if (!device_->Failure()) {
            const std::string update = textMap_.Update(tail, tailStart);
            if (!update.empty()) {
                device_->Append(update);
            }
        }
    }
    RethrowSinkFailure();
}

QByteArray cardsPdf(std::span<const calc::CardRow> cards, const std::optional<std::string>& nomeEmpresa) {
    QByteArray pdf;
    PdfCardWriter writer(
        [&pdf](std::string_view bytes) {
            pdf.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        },
        nomeEmpresa);
    for (const calc::CardRow& card : cards) {
        writer.AddCard(card);
    }
    writer.Finish();
    return pdf;
}

}  // namespace print
