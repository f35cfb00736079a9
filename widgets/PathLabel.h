#pragma once

#include <QLabel>

// A label for a folder path: it keeps the whole path as its text and, where the path is wider
// than the label, paints it shortened in the middle so both ends stay readable.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
