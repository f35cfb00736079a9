/*
 * Replaces QLabel's painting: each paint shortens the full text anew to fit the current contents
 * width.
 */
#include "widgets/PathLabel.h"

#include <QPainter>

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    p.drawText(contentsRect(), static_cast<int>(alignment()), shown);
}
