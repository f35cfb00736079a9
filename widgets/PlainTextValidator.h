#pragma once

#include <QValidator>

// Keeps a one-line text field free of control and invisible characters. No control character
// can be typed (the field takes none from the keyboard), but a paste or a drop brings whatever
// the text held: a copied cell ends in a line break, a copied row holds tabs. There, every run
// of control characters (U+0000 to U+001F, U+007F to U+009F) and of line and paragraph
// separators (U+2028, U+2029) becomes one blank between two other characters and nothing at
// either end of the text, so words stay apart and nothing invisible is stored or printed as
// "?". The invisible characters that steer how text is shown, typed or pasted, are dropped:
// U+FEFF, U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069 (the joiners U+200C and
// U+200D stay). A lone surrogate, left when the field's length limit cut a character in two,
// is dropped too. Every other character, quotes and characters outside Windows-1252 included,
// stays as it is.
class PlainTextValidator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    // The text as the field keeps it; `pos`, a cursor position in `text`, follows it.
    static QString Clean(const QString& text, int* pos = nullptr);
};
