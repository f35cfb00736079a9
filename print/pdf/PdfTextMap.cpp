/*
 * Works out which character each drawn glyph stands for and, where the character maps in the
 * finished PDF say otherwise, builds an incremental update that replaces them. Learn ties glyphs
 * to the characters of the text, Drawn numbers the glyphs in the order they reach the page, and
 * both file what they find under the font's PostScript name. Update then looks for those names in
 * the end of the file, so it needs every line learnt and drawn and the document already closed. An
 * empty result from it means that nothing has to be appended.
 */
#include "print/pdf/PdfTextMap.h"

#include <QByteArray>
#include <QRawFont>
#include <QTextLayout>
#include <charconv>
#include <cstdio>
#include <optional>

namespace print {

namespace {

// The caller checks that both bytes exist. The casts to unsigned char keep bytes from 0x80 up from
// turning negative: 0x01 0x02 gives 258.
quint16 bigEndian16(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint16>((static_cast<unsigned char>(bytes[at]) << 8) |
                                static_cast<unsigned char>(bytes[at + 1]));
}

// The font's PostScript name (record 6 of its "name" table), the name Qt gives the font in the
// PDF, with its blanks as "_" as Qt writes them; empty when the table has none.
std::string postScriptName(const QRawFont& raw) {
    const QByteArray table = raw.fontTable("name");
    if (table.size() < 6) {
        return {};
    }
    const int count = bigEndian16(table, 2);
    const int strings = bigEndian16(table, 4);
    std::string fallback;
    for (int i = 0; i < count; ++i) {
        // Records of 12 bytes follow a header of 6, so record 2 starts at byte 30. A table cut
        // short ends the loop, and a string reaching past the table's end is skipped below.
        const qsizetype record = 6 + 12 * static_cast<qsizetype>(i);
        if (record + 12 > table.size()) {
            break;
        }
        const int platform = bigEndian16(table, record);
        const int nameId = bigEndian16(table, record + 6);
        const qsizetype length = bigEndian16(table, record + 8);
        const qsizetype start = strings + bigEndian16(table, record + 10);
        if (nameId != 6 || start + length > table.size()) {
            continue;
        }
        std::string name;
        if (platform == 3 || platform == 0) {  // UTF-16BE, of which a PostScript name is ASCII
            for (qsizetype at = start; at + 1 < start + length; at += 2) {
                name += static_cast<char>(bigEndian16(table, at) & 0x7F);
            }
        } else if (platform == 1) {
            name.assign(table.constData() + start, static_cast<std::size_t>(length));
        } else {
            continue;
        }
        for (char& c : name) {
            c = c == ' ' ? '_' : c;
        }
        // A platform 3 name wins at once; a name from another platform is kept only in case none
        // follows, the last one found replacing those before it.
        if (platform == 3) {
            return name;
        }
        fallback = name;
    }
    return fallback;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

// The UTF-16 of a character, as a PDF string of hexadecimal digits.
std::string utf16Hex(char32_t c) {
    if (c < 0x10000) {
        return hex4(c);
    }
    // U+1F600 leaves v = 0xF600: its upper bits 0x3D give D83D and its lower ten bits 0x200 give
    // DE00, so the result is "D83DDE00".
    const char32_t v = c - 0x10000;
    return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

// The number after `key` in `text` ("/Size 32", "/Root 2 0 R", "startxref\n15187").
std::optional<std::uint64_t> numberAfter(std::string_view text, std::string_view key) {
    // The last occurrence counts, because the trailer stands at the end of the file. Parsing stops
    // at the first non-digit, so "/Root 2 0 R" yields 2; no digits, or a number too large for 64
    // bits, yields nothing.
    const std::size_t at = text.rfind(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t from = at + key.size();
    while (from < text.size() && (text[from] == ' ' || text[from] == '\n' || text[from] == '\r')) {
        ++from;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + from) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

PdfTextMap::Font& PdfTextMap::FontOf(const QRawFont& raw) {
    // Fonts are told apart by family and style, which costs less than reading their names.
    static thread_local std::map<std::pair<QString, QString>, std::string> names;
    const auto key = std::pair(raw.familyName(), raw.styleName());
    auto named = names.find(key);
    if (named == names.end()) {
        named = names.emplace(key, postScriptName(raw)).first;
    }
    Font& font = fonts_[named->second];
    // A new entry has no valid raw font yet. Number 0 is taken for glyph 0 here, so Drawn never
    // adds that glyph to the list.
    if (!font.raw.isValid()) {
        font.raw = raw;
        font.number.emplace(0, 0);
    }
    return font;
}

void PdfTextMap::Learn(const QString& text, const QFont& font, QPaintDevice* device) {
    for (const char32_t c : text.toUcs4()) {
        // A character is looked up once for the life of the map, whatever font comes with it, so
        // all calls should pass the same font.
        if (!learnt_.insert(c).second) {
            continue;
        }
        // The glyph the line's fonts give the character alone, when it is one glyph of the
        // font's own table for it: a glyph that shaping put in (for a mark, a joiner, a
        // variation selector) is not that character's.
        const QString alone = QString::fromUcs4(&c, 1);
        QTextLayout layout(alone, font, device);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) {
            continue;
        }
        const QRawFont raw = runs.front().rawFont();
        const quint32 glyph = runs.front().glyphIndexes().front();
        if (glyph == 0 || raw.glyphIndexesForString(alone) != QList<quint32>{glyph}) {
            continue;
        }
        // The first character learnt for a glyph keeps it; a later one that shares the glyph
        // changes nothing.
        FontOf(raw).character.emplace(glyph, c);
    }
}

void PdfTextMap::Drawn(const QGlyphRun& run) {
    Font& font = FontOf(run.rawFont());
    for (const quint32 glyph : run.glyphIndexes()) {
        // The next number is the list's length, and a glyph seen before keeps its own. With one
        // entry in the list, glyphs 36, 40, 36 get 1 and 2, and the repeat adds nothing.
        if (font.number.emplace(glyph, static_cast<std::uint32_t>(font.glyphs.size())).second) {
            font.glyphs.push_back(glyph);
        }
    }
}

std::string PdfTextMap::UnicodeMap(const Font& font) const {
    // What Qt tells of a glyph: the lowest character of the plane below U+10000 that the font
    // gives it.
    std::unordered_map<quint32, char32_t> qtCharacter;
    QString plane;
    plane.reserve(0x10000);
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Surrogates are left out so that each code unit yields one glyph and the two lists stay
        // in step by index.
        if (c < 0xD800 || c > 0xDFFF) {
            plane += QChar(static_cast<char16_t>(c));
        }
    }
    const QList<quint32> glyphs = font.raw.glyphIndexesForString(plane);
    for (qsizetype i = 0; i < plane.size() && i < glyphs.size(); ++i) {
        // Characters come in ascending order and emplace keeps the first, which makes the stored
        // one the lowest.
        qtCharacter.emplace(glyphs[i], plane[i].unicode());
    }

    bool wrong = false;
    std::vector<std::pair<std::uint32_t, char32_t>> entries;
    for (std::size_t n = 1; n < font.glyphs.size(); ++n) {
        const quint32 glyph = font.glyphs[n];
        const auto drawn = font.character.find(glyph);
        const auto qt = qtCharacter.find(glyph);
        if (drawn != font.character.end()) {
            // One difference is enough to rewrite the whole map. A drawn character above U+FFFF
            // always counts as one, since the table built above cannot hold it.
            wrong = wrong || qt == qtCharacter.end() || qt->second != drawn->second;
            entries.emplace_back(static_cast<std::uint32_t>(n), drawn->second);
        } else if (qt != qtCharacter.end()) {
            // The new map replaces the old one entirely, so glyphs without a learnt character must
            // carry over what Qt says of them.
            entries.emplace_back(static_cast<std::uint32_t>(n), qt->second);
        }
    }
    if (!wrong) {
        return {};
    }
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 entries make blocks of 100, 100 and 50.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t block = std::min<std::size_t>(100, entries.size() - i);
        map += std::to_string(block) + " beginbfchar\n";
        for (std::size_t k = i; k < i + block; ++k) {
            map += "<" + hex4(entries[k].first) + "> <" + utf16Hex(entries[k].second) + ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

std::string PdfTextMap::Update(std::string_view tail, std::uint64_t offset) const {
    const std::optional<std::uint64_t> size = numberAfter(tail, "/Size ");
    const std::optional<std::uint64_t> root = numberAfter(tail, "/Root ");
    const std::optional<std::uint64_t> info = numberAfter(tail, "/Info ");
    const std::optional<std::uint64_t> previous = numberAfter(tail, "startxref");
    if (!size || !root || !previous) {
        return {};
    }
    std::string update = "\n";
    std::map<std::uint64_t, std::uint64_t> written;  // object number -> its offset
    for (const auto& [name, font] : fonts_) {
        // Glyph number 0 is never mapped, so a font with fewer than two listed glyphs has nothing
        // to correct.
        if (name.empty() || font.glyphs.size() < 2) {
            continue;
        }
        // Qt's font dictionary: "/Type /Font\n/Subtype /Type0\n/BaseFont /<name>\n...
        // /ToUnicode <n> 0 R>>".
        const std::string base = "/Subtype /Type0\n/BaseFont /" + name + "\n";
        // The line break ending the searched text keeps a name from matching a longer one that
        // begins with it.
        const std::size_t at = tail.find(base);
        if (at == std::string_view::npos) {
            continue;
        }
        const std::size_t end = tail.find(">>", at);
        // The search stays inside this font's dictionary, or it could pick up another font's map.
        // Without a closing ">>" the range is empty and the font is skipped.
        const std::optional<std::uint64_t> object = numberAfter(
            tail.substr(at, end == std::string_view::npos ? 0 : end - at), "/ToUnicode ");
        if (!object) {
            continue;
        }
        const std::string map = UnicodeMap(font);
        if (map.empty()) {
            continue;
        }
        // Offsets count from the start of the file: with offset 1000, a tail of 500 bytes and only
        // the leading line break in the update, the object starts at 1501. This must be taken
        // before the object's text is appended.
        written[*object] = offset + tail.size() + update.size();
        update += std::to_string(*object) + " 0 obj\n<< /Length " + std::to_string(map.size()) +
                  " >>\nstream\n" + map + "endstream\nendobj\n";
    }
    if (written.empty()) {
        return {};
    }
    const std::uint64_t xref = offset + tail.size() + update.size();
    update += "xref\n";
    for (const auto& [object, at] : written) {
        char entry[32];
        // Each entry must be exactly 20 bytes, the blank before the line break included, because
        // readers find entries by position.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(at));
        update += std::to_string(object) + " 1\n" + entry;
    }
    // The size stays as it was, since the update reuses existing object numbers and adds none.
    update += "trailer\n<<\n/Size " + std::to_string(*size) + "\n/Root " + std::to_string(*root) +
              " 0 R\n";
    if (info) {
        update += "/Info " + std::to_string(*info) + " 0 R\n";
    }
    // "/Prev" leads to the earlier cross-reference table, where readers find every object not
    // replaced here.
    update += "/Prev " + std::to_string(*previous) + "\n>>\nstartxref\n" + std::to_string(xref) +
              "\n%%EOF\n";
    return update;
}

}  // namespace print
