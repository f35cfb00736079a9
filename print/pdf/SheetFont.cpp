/*
 * Gives the drawn pages their font and the texts they may draw: the family is found once and
 * shared by every call, while size and weight are set on each returned font.
 */
#include "print/pdf/SheetFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace print {

QFont sheetFont(double points, bool bold) {
    static const QString family = [] {
        const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
        QString found;
        // Both files are registered, though the first family found is the one kept, so that bold
        // text has a real bold face to use.
        for (const char* file : files) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList families =
                id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (found.isEmpty() && !families.isEmpty()) {
                found = families.front();
            }
        }
        return found.isEmpty() ? QStringLiteral("DejaVu Sans") : found;
    }();
    QFont font(family);
    if (!QFontDatabase::families().contains(family)) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString drawable(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // One character for one, so the length stays: a line feed between a and b gives "a?b".
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == QChar::ReplacementCharacter) {
            c = QLatin1Char('?');
        }
    }
    return s;
}

}  // namespace print
