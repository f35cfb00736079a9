/*
 * Paints every picture with QPainter at run time, by two routes. The button icons are lazy: icon()
 * only wraps a Kind in an engine, and when Qt asks that engine for a pixmap it paints on a grid of
 * 16 by 16 units scaled to the wanted size and shares the result through QPixmapCache. The window
 * icon and the About picture are painted at once on each call, though showAboutPictureIn puts the
 * latter off until its label receives a Show event. Since pixmaps, palette and style are used, the
 * application object must exist before anything is painted.
 */
#include "widgets/Icons.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QIconEngine>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace icons {

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kRed(0xC0, 0x20, 0x20);
const QColor kGreen(0x10, 0x90, 0x30);
const QColor kYellow(0xF0, 0xC0, 0x20);

// Works in the 16-unit grid of paintPicture and leaves its pen, brush and font set on the painter.
// The half coordinates put a pen of width 1 on whole pixels at 16 pixels: an edge at 1.5 covers 1
// to 2.
void letterInDisc(QPainter& p, const QColor& disc, const QString& letter) {
    p.setPen(disc.darker(140));
    p.setBrush(disc);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size counts painter units, so the letter grows with the disc: 11 becomes 22 pixels in a
    // 32-pixel icon.
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, letter);
}

// Draws in a grid of 16 by 16 units that the caller has scaled to the real size, over a
// transparent ground. Later shapes cover earlier ones, and a pen or brush stays in force until the
// next one is set. A Kind without a case here would give an empty picture.
void paintPicture(QPainter& p, Kind kind) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case Info:
            letterInDisc(p, QColor(0x20, 0x60, 0xD0), QStringLiteral("i"));
            break;
        case About:
            letterInDisc(p, kTeal, QStringLiteral("?"));
            break;
        case Help:
            letterInDisc(p, kYellow.darker(110), QStringLiteral("?"));
            break;
        case Calculator:
            p.setPen(QColor(0x30, 0x30, 0x30));
            p.setBrush(QColor(0xE8, 0xE8, 0xE0));
            p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 1.5, 1.5);
            p.setBrush(QColor(0x90, 0xD0, 0x90));
            p.drawRect(QRectF(5, 3, 6, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(kNavy);
            // Keys 1.6 wide at steps of 2.2 start at 5, 7.2 and 9.4; the last ends at 11, flush
            // with the display above.
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    p.drawRect(QRectF(5 + c * 2.2, 7.5 + r * 2.2, 1.6, 1.6));
                }
            }
            break;
        case Exit:
            p.setPen(QColor(0x60, 0x40, 0x20));
            p.setBrush(QColor(0xB0, 0x80, 0x50));
            p.drawRect(QRectF(2.5, 1.5, 7, 13));
            p.setPen(QPen(kRed, 2));
            p.drawLine(QPointF(7, 8), QPointF(14, 8));
            p.drawLine(QPointF(11, 5), QPointF(14, 8));
            p.drawLine(QPointF(11, 11), QPointF(14, 8));
            break;
        case Edit: {
            p.setPen(QColor(0x40, 0x30, 0x10));
            p.setBrush(kYellow);
            QPainterPath pencil;
            pencil.moveTo(3, 13);
            pencil.lineTo(4, 10);
            pencil.lineTo(11, 3);
            pencil.lineTo(13, 5);
            pencil.lineTo(6, 12);
            // Closing the path joins (6, 12) to the starting point (3, 13), which is the pencil's
            // tip.
            pencil.closeSubpath();
            p.drawPath(pencil);
            break;
        }
        case Save:
            p.setPen(kNavy.darker(120));
            p.setBrush(QColor(0x30, 0x50, 0xB0));
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 2.5, 7, 4));
            p.setBrush(QColor(0xC0, 0xC0, 0xC0));
            p.drawRect(QRectF(5, 9.5, 6, 4));
            break;
        case Cancel:
            p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case AddPerson:
            p.setPen(kNavy);
            p.setBrush(QColor(0xF0, 0xC8, 0x90));
            p.drawEllipse(QRectF(3, 1.5, 5, 5));
            p.setBrush(QColor(0x40, 0x70, 0xC0));
            p.drawRoundedRect(QRectF(1.5, 7.5, 8, 7), 2, 2);
            p.setPen(QPen(kGreen, 2));
            p.drawLine(QPointF(12, 6), QPointF(12, 13));
            p.drawLine(QPointF(8.5, 9.5), QPointF(15.5, 9.5));
            break;
        case NewDay:
            p.setPen(QColor(0x50, 0x50, 0x50));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 12));
            p.setBrush(kRed);
            // The band has the same left, top and width as the sheet, so their outlines coincide.
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
            p.setPen(kNavy);
            {
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPixelSize(8);
                f.setBold(true);
                p.setFont(f);
                p.drawText(QRectF(1, 5, 14, 10), Qt::AlignCenter, QStringLiteral("+1"));
            }
            break;
        case Finish:
            p.setPen(QPen(kGreen, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
            break;
        case Zero:
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.setBrush(QColor(0xA0, 0xA0, 0xA0));
            p.drawRect(QRectF(4.5, 4.5, 7, 10));
            p.drawRect(QRectF(2.5, 2.5, 11, 2));
            p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
            break;
        case Delete:
            p.setPen(kRed.darker(130));
            p.setBrush(kRed);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(Qt::white, 2.2));
            p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
            break;
        case Print:
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(0x90, 0x90, 0x90));
            p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
            break;
    }
}

// A button picture painted when it is first shown, at the size it is shown at, and kept: the
// pictures of the pages not shown yet, and those for screens of other pixel ratios, cost nothing
// at start. The other modes are made from the normal picture the way Qt makes them for a
// picture it was given.
class PaintedIconEngine : public QIconEngine {
  public:
    explicit PaintedIconEngine(Kind kind) : kind_(kind) {}

    // The size is in device pixels. The state is left out of the key because the picture doesn't
    // depend on it; the palette is in it because the modes other than Normal are generated with
    // the palette's colours, so a palette change leads to new entries.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QString key = QStringLiteral("dalvek-icon-%1-%2x%3-%4-%5")
                                .arg(kind_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(mode)
                                .arg(QGuiApplication::palette().cacheKey());
        QPixmap pm;
        if (QPixmapCache::find(key, &pm)) {
            return pm;
        }
        if (mode == QIcon::Normal) {
            pm = QPixmap(size);
            // A new pixmap's contents are undefined, and the pictures leave much of the grid
            // unpainted.
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            // Maps the 16-unit grid onto the pixmap: at 24 pixels the factor is 1.5, and a disc 13
            // units wide becomes 19.5 pixels.
            p.scale(size.width() / 16.0, size.height() / 16.0);
            paintPicture(p, kind_);
        } else {
            // Calls itself one level deep, which also leaves the normal picture in the cache for
            // the other modes to use.
            const QPixmap normal = pixmap(size, QIcon::Normal, state);
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, normal, &option);
        }
        QPixmapCache::insert(key, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // The rectangle is in logical units. At ratio 2 a 16 by 16 rectangle asks for 32 by 32
        // pixels, and marking the pixmap with the ratio makes them count as 16 by 16 again. The
        // mark goes on a local copy, so the cached pixmap keeps its own ratio.
        const qreal ratio =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : qreal(1);
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    // Answers with a square of the shorter side, 24 by 16 giving 16 by 16, because pixmap() scales
    // each axis separately and would stretch the picture otherwise.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(kind_); }

  private:
    Kind kind_;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon icon(Kind kind) {
    return QIcon(new PaintedIconEngine(kind));
}

QIcon windowIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A time card with a clock face.
    p.setPen(kNavy);
    p.setBrush(QColor(0xF8, 0xF4, 0xE0));
    p.drawRoundedRect(QRectF(3.5, 1.5, 22, 29), 2, 2);
    p.setPen(QColor(0xA0, 0xA0, 0xC0));
    // Rules five lines, at 8, 12, 16, 20 and 24; the clock painted afterwards covers the parts
    // beneath it.
    for (int y = 8; y <= 26; y += 4) {
        p.drawLine(QPointF(6, y), QPointF(23, y));
    }
    p.setPen(QPen(kTeal.darker(120), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15.5, 15.5, 15, 15));
    p.setPen(QPen(kNavy, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Both hands start at the centre of the face, (23, 23), and show three o'clock.
    p.drawLine(QPointF(23, 23), QPointF(23, 18));
    p.drawLine(QPointF(23, 23), QPointF(27, 23));
    // Painting must be over before the pixmap is handed to the icon, and p would otherwise live
    // until after the return value is made.
    p.end();
    return QIcon(pm);
}

// The clock and the card's frame follow the size, while pens, title and line spacing are fixed in
// pixels. The gradient covers the whole pixmap, so it needs no fill first.
QPixmap aboutPicture(const QSize& size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x10, 0x20, 0x60));
    sky.setColorAt(1, QColor(0x40, 0x90, 0xB0));
    p.fillRect(pm.rect(), sky);

    // A large clock face beside a time card.
    const qreal r = size.height() * 0.36;
    const QPointF c(size.width() * 0.30, size.height() * 0.5);
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xF0), 4));
    p.setBrush(QColor(0xFA, 0xFA, 0xF5));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kNavy, 3, Qt::SolidLine, Qt::RoundCap));
    // The twelve hour marks: each turn starts from the saved state, so the angles don't add up. Up
    // is negative y, so 0 degrees points to twelve.
    for (int h = 0; h < 12; ++h) {
        p.save();
        p.translate(c);
        p.rotate(h * 30);
        p.drawLine(QPointF(0, -r * 0.82), QPointF(0, -r * 0.92));
        p.restore();
    }
    p.save();
    p.translate(c);
    // Turns the short hand back two hours of 30 degrees, to ten; the long hand below turns 90
    // degrees, to three.
    p.rotate(-60);
    p.drawLine(QPointF(0, 0), QPointF(0, -r * 0.5));
    p.restore();
    p.save();
    p.translate(c);
    p.rotate(90);
    p.setPen(QPen(kTeal, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -r * 0.75));
    p.restore();

    const QRectF card(size.width() * 0.58, size.height() * 0.12, size.width() * 0.34,
                      size.height() * 0.76);
    p.setPen(QPen(kNavy, 2));
    p.setBrush(QColor(0xF8, 0xF4, 0xE0));
    p.drawRoundedRect(card, 6, 6);
    p.setPen(QPen(QColor(0x90, 0x90, 0xB0), 1));
    // The first line lies below the title, which ends 32 pixels under the card's top. For a
    // picture 250 high the card spans 30 to 220, and eleven lines run from 66 to 206.
    for (qreal y = card.top() + 36; y < card.bottom() - 10; y += 14) {
        p.drawLine(QPointF(card.left() + 12, y), QPointF(card.right() - 12, y));
    }
    QFont f(QStringLiteral("Garamond"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy);
    p.drawText(QRectF(card.left(), card.top() + 6, card.width(), 26), Qt::AlignCenter,
               QStringLiteral("Cartão Ponto"));
    p.end();
    return pm;
}

namespace {

// Paints the picture the first time the label is shown (the About page), not at start.
class AboutPictureOnShow : public QObject {
  public:
    // Being a child of the label, the filter dies with it at the latest, so label_ stays valid for
    // as long as the filter can be called.
    explicit AboutPictureOnShow(QLabel* label) : QObject(label), label_(label) {
        label_->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Show) {
            // The filter is removed first, so another Show before the deferred deletion can't
            // paint the picture again. The size is read only now, not when the filter was
            // installed. deleteLater is needed because this object's own method is still running.
            label_->removeEventFilter(this);
            label_->setPixmap(aboutPicture(label_->size()));
            deleteLater();
        }
        // The label still gets its Show event, with the picture already set.
        return false;
    }

  private:
    QLabel* label_;
};

}  // namespace

// The label owns the new object, so no pointer is kept.
void showAboutPictureIn(QLabel* label) {
    new AboutPictureOnShow(label);
}

}  // namespace icons
