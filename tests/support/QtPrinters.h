/*
 * Writes Qt strings, lists, rectangles, sizes and colours to a stream as short text. The functions
 * stand in the global namespace, as Qt's types do, so that argument-dependent lookup finds them.
 */
#pragma once

// Lets GoogleTest print Qt values in its messages.
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QString& s, std::ostream* os) { *os << s; }

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    // Entries a and b give {"a", "b"}; an empty list gives {}.
    for (int i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "") << list[i];
    }
    *os << '}';
}

inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }
