#include "widgets/PlainTextValidator.h"

namespace {

// Control characters, and the line and paragraph separators, which break a line as they do.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that show nothing and only steer how the text around them is shown: the byte-order
// mark (a zero-width no-break space), the left-to-right and right-to-left marks, and the
// embeddings, overrides and isolates of the bidirectional algorithm, which turn the columns of
// the printout and of the files around. The joiners U+200C and U+200D are not among them: some
// scripts and emoji sequences need them.
bool isInvisible(char16_t c) {
    return c == 0xFEFF || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QValidator::State PlainTextValidator::validate(QString& input, int& pos) const {
    input = Clean(input, &pos);
    return Acceptable;
}

QString PlainTextValidator::Clean(const QString& text, int* pos) {
    QString out;
    out.reserve(text.size());
    const int cursor = pos != nullptr ? *pos : -1;
    int cursorOut = -1;
    bool blankDue = false;  // a run of control characters stands between text and what follows
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == cursor) {
            cursorOut = static_cast<int>(out.size());
        }
        const QChar c = text[i];
        if (isControl(c.unicode())) {
            blankDue = !out.isEmpty();
            continue;
        }
        if (isInvisible(c.unicode())) {
            continue;
        }
        if (c.isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate())) {
            continue;
        }
        if (c.isLowSurrogate() && !(i > 0 && text[i - 1].isHighSurrogate())) {
            continue;
        }
        if (blankDue) {
            out += QLatin1Char(' ');
            blankDue = false;
            if (cursorOut == static_cast<int>(out.size()) - 1) {
                ++cursorOut;  // the cursor stood in the run or just after it: after the blank
            }
        }
        out += c;
    }
    if (pos != nullptr) {
        *pos = cursorOut >= 0 ? cursorOut : static_cast<int>(out.size());
    }
    return out;
}
