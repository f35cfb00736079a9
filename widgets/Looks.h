#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// The colours the forms use, with the values of the classic 16-colour palette.
namespace colors {
inline const QColor Navy(0x00, 0x00, 0x80);
inline const QColor Teal(0x00, 0x80, 0x80);
inline const QColor Maroon(0x80, 0x00, 0x00);
inline const QColor Blue(0x00, 0x00, 0xFF);
inline const QColor Green(0x00, 0x80, 0x00);
inline const QColor Silver(0xC0, 0xC0, 0xC0);
inline const QColor Black(0x00, 0x00, 0x00);
inline const QColor White(0xFF, 0xFF, 0xFF);
}  // namespace colors

namespace looks {

// The forms name the fonts "MS Sans Serif" and "Garamond"; these map them onto installed
// families with the same character (a plain sans serif, an old-style serif).
void installFontSubstitutes();

enum Style { Plain = 0, Bold = 1, Italic = 2, Underline = 4 };

// A font by its character height in pixels, as the forms give sizes.
QFont pixelFont(const QString& family, int pixels, int style = Plain);

// The same font in a face whose figures read as figures: EB Garamond, which stands in for
// Garamond, draws old-style figures, and its "1.0" reads like "I.o".
QFont withLiningFigures(QFont font);

// Sets a widget's font and, when given, its text colour.
void setLook(QWidget* widget, const QString& family, int pixels, int style,
             const QColor& text = QColor());


// Sets a widget's background colour (filled).
void setBackground(QWidget* widget, const QColor& color);

}  // namespace looks
