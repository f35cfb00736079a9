#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QPaintDevice;

namespace print {

// Which characters each glyph of a PDF that QPdfWriter wrote stands for, so that a reader of
// the file (pdftotext, a viewer's search, a copy) gets back the text that was drawn.
//
// Qt's PDF writer embeds each font as a subset whose glyphs are numbered in the order they are
// first drawn (glyph 0 first), and tells their characters in a ToUnicode map made from the
// font's own table of the Basic Multilingual Plane, lowest character first. So a glyph of a
// character past U+FFFF (an emoji) reads as nothing, and a glyph that the font gives to two
// characters reads as the lower one: 山 and 田 of a Japanese name read as the radicals ⼭ and ⽥.
// This map follows every glyph the page gets, in order, with the character it was drawn for,
// and gives the PDF's end an update that replaces the ToUnicode map of every font Qt got wrong.
class PdfTextMap {
  public:
    // Learns the glyph of each character of `text` in `font` on `device`, as the fonts' own
    // tables give them. Characters already learnt cost a look-up.
    void Learn(const QString& text, const QFont& font, QPaintDevice* device);
    // A run of glyphs about to be drawn, in the order it is drawn.
    void Drawn(const QGlyphRun& run);

    // An incremental update to append to a PDF whose last bytes, written by Qt at its end (the
    // fonts, the cross-reference table and the trailer), are `tail`, starting at byte `offset`
    // of the file: a ToUnicode map of its own for every font whose map Qt got wrong, a
    // cross-reference section for them, and a trailer. Empty when Qt's maps are right, or when
    // the tail is not as Qt writes it. Never throws but for std::bad_alloc.
    std::string Update(std::string_view tail, std::uint64_t offset) const;

  private:
    struct Font {
        QRawFont raw;
        std::vector<quint32> glyphs{0};                     // by subset number: glyph 0 first
        std::unordered_map<quint32, std::uint32_t> number;  // glyph -> subset number
        std::unordered_map<quint32, char32_t> character;    // glyph -> the character drawn
    };
    Font& FontOf(const QRawFont& raw);
    // The ToUnicode map of a font, or nothing when Qt's is right.
    std::string UnicodeMap(const Font& font) const;

    std::map<std::string, Font> fonts_;  // by PostScript name, as the PDF names them
    std::unordered_set<char32_t> learnt_;
};

}  // namespace print
