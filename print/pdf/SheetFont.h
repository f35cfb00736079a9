#pragma once

#include <QFont>
#include <QString>
#include <string>

namespace print {

// What the pages drawn for a person (the time sheet, the payroll summary) share.

// Their one font, in every size and weight it is drawn in: DejaVu Sans from Debian's package
// (fonts-dejavu-core), else whatever the system calls by that name, else its own general font.
// Needs a QGuiApplication; the first call loads the font files.
QFont sheetFont(double points, bool bold);

// A stored text as it is drawn: what is not valid UTF-8 and every control character becomes
// "?", so nothing invisible or line-breaking reaches the page.
QString drawable(const std::string& text);

}  // namespace print
