#include "widgets/Looks.h"

#include <QApplication>
#include <QAbstractButton>
#include <QPalette>
#include <QWidget>

namespace looks {

namespace {

// Old-style serifs with lining figures and every letter of Portuguese, bold included: URW's
// Palatino, else Liberation's Times.
const QStringList kLiningSerifs{QStringLiteral("P052"), QStringLiteral("Liberation Serif")};

}  // namespace

void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Garamond"),
                               {QStringLiteral("EB Garamond"), QStringLiteral("EB Garamond 12"),
                                QStringLiteral("Liberation Serif")});
}

QFont pixelFont(const QString& family, int pixels, int style) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(style & Bold);
    font.setItalic(style & Italic);
    font.setUnderline(style & Underline);
    // The bold cut of EB Garamond lacks the accented letters of Portuguese ("Cartão"): they
    // come from a serif face, not from whatever sans serif has them.
    if (family == QLatin1String("Garamond") && (style & Bold)) {
        font.setFamilies(QStringList{QStringLiteral("EB Garamond")} + kLiningSerifs);
    }
    return font;
}

QFont withLiningFigures(QFont font) {
    font.setFamilies(kLiningSerifs);
    return font;
}

void setLook(QWidget* widget, const QString& family, int pixels, int style, const QColor& text) {
    widget->setFont(pixelFont(family, pixels, style));
    if (!text.isValid()) {
        return;
    }
    // A disabled button shows the standard disabled text, so it never looks usable; any other
    // control keeps its colour, also inside a disabled panel.
    const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
    QPalette pal = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        pal.setColor(QPalette::Active, role, text);
        pal.setColor(QPalette::Inactive, role, text);
        if (!button) {
            pal.setColor(QPalette::Disabled, role, text);
        }
    }
    widget->setPalette(pal);
}

void setBackground(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

}  // namespace looks
