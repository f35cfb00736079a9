#pragma once

#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "print/CardWriter.h"
#include "print/pdf/PdfTextMap.h"

namespace print {

class SinkDevice;

// The printout as PDF pages that the program draws itself, for every printer that is not a raw
// dot-matrix queue and for the "Salvar em PDF" file: A4 portrait, each card's 21 lines exactly
// as the dot-matrix printout lays them out (cardText), in a monospaced font embedded in the
// file (DejaVu Sans Mono, Debian's fonts-dejavu-core), the stored texts in full Unicode: the
// letters DejaVu lacks come from Noto Sans Mono CJK (fonts-noto-cjk) and Symbola (fonts-symbola,
// symbols and emoji), or else from what the system has, and the file's text reads back as it
// was drawn (see PdfTextMap). A line wider than the page is narrowed to fit it. A page holds
// one form of the continuous paper: three cards and their three empty lines, 66 lines, so
// a card is never split across pages. With no card the document is one empty page.
//
// Needs a QGuiApplication (fonts). The bytes reach the sink as the document grows: each
// finished page, and the rest at Finish.
class PdfCardWriter final : public CardWriter {
public:
    // Starts the document. Never throws but for std::bad_alloc; a sink failure shows in AddCard
    // or Finish.
    PdfCardWriter(ByteSink sink, std::optional<std::string> nomeEmpresa);
    // A document that was not finished is abandoned: what the sink got is not a whole PDF.
    ~PdfCardWriter() override;
    PdfCardWriter(const PdfCardWriter&) = delete;
    PdfCardWriter& operator=(const PdfCardWriter&) = delete;

    // Throws what the sink threw, once it has failed.
    void AddCard(const calc::CardRow& row) override;
    // Ends the document: the last bytes reach the sink. Throws what the sink threw.
    void Finish() override;

    // Lines of one page and the widest line that fits it, in characters.
    static constexpr int kLinesPerPage = 66;
    static constexpr int kColumns = 106;

private:
    void RethrowSinkFailure() const;
    void DrawLine(const QString& text, double baseline);

    std::unique_ptr<SinkDevice> device_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    std::optional<std::string> nomeEmpresa_;
    QFont font_;
    PdfTextMap textMap_;
    double width_ = 0;  // of the lines, between the margins
    double left_ = 0;
    double top_ = 0;
    double pitch_ = 0;
    double ascent_ = 0;
    int line_ = 0;  // the next line of the page
    bool finished_ = false;
};

// The whole PDF of cards, in memory. Throws std::bad_alloc only.
QByteArray cardsPdf(std::span<const calc::CardRow> cards, const std::optional<std::string>& nomeEmpresa);

}  // namespace print
