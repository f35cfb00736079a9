#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

class QLabel;

// The small pictures of the buttons, the window icon and the About picture, painted by the
// program itself so that nothing has to be found on disk.
namespace icons {

enum Kind {
    Info,
    Calculator,
    About,
    Help,
    Exit,
    Edit,
    Save,
    Cancel,
    AddPerson,
    NewDay,
    Finish,
    Zero,
    Delete,
    Print
};

QIcon icon(Kind kind);
QIcon windowIcon();
QPixmap aboutPicture(const QSize& size);
// Gives the label the About picture of its size when it is first shown.
void showAboutPictureIn(QLabel* label);

}  // namespace icons
