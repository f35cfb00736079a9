/*
 * Builds the start-up window and puts it on the screen. The constructor creates the controls from
 * the form, then sets fonts and colours, and sizes the labels last, since their size depends on
 * both font and text. showSplash() makes the window, keeps it in frmSplash, centres it and paints
 * it before returning.
 */
#include "ui/USplash.h"

#include <QGuiApplication>
#include <QScreen>

#include "base/Settings.h"
#include "ui_USplash.h"
#include "widgets/Looks.h"

TfrmSplash* frmSplash = nullptr;

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui(new Ui::TfrmSplash) {
    ui->setupUi(this);
    // The splash is never the window whose closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(282, 177);
    looks::setBackground(this, colors::White);

    const QString sans = QStringLiteral("MS Sans Serif");
    const QString garamond = QStringLiteral("Garamond");
    looks::setLook(ui->Label3, sans, 19, looks::Bold, colors::Blue);
    looks::setLook(ui->Label1, sans, 19, looks::Bold, colors::Teal);
    looks::setLook(ui->Label2, garamond, 27, looks::Bold, colors::Teal);
    looks::setLook(ui->Label4, garamond, 27, looks::Bold, colors::Navy);
    looks::setLook(ui->Label5, garamond, 19, looks::Bold, colors::Teal);
    looks::setLook(ui->Label6, garamond, 19, looks::Bold, colors::Navy);
    looks::setLook(ui->Label7, garamond, 19, looks::Bold, colors::Teal);
    looks::setLook(ui->Label8, garamond, 19, looks::Bold, colors::Navy);
    looks::setLook(ui->Label9, garamond, 16, looks::Plain, colors::Blue);
    looks::setLook(ui->Label11, sans, 11, looks::Plain, colors::Blue);
    for (QLabel* version : {ui->Label5, ui->Label6}) {
        // Starts from the font the label already has, so this must follow the setLook calls above.
        version->setFont(looks::withLiningFigures(version->font()));
    }
    for (QWidget* panel : {ui->Panel1, ui->Panel2}) {
        looks::setBackground(panel, palette().color(QPalette::HighlightedText));
    }
    // The address is added to the form's own caption before adjustSize() below, so the label's
    // width covers both.
    ui->Label11->setText(ui->Label11->text() + QString::fromUtf8(settings::EmailContato));
    // The labels size themselves to their text, so each shadow pair stays two pixels apart
    // whatever the width of the installed fonts.
    for (QLabel* label : {ui->Label3, ui->Label1, ui->Label2, ui->Label4, ui->Label5, ui->Label6,
                          ui->Label7, ui->Label8, ui->Label11}) {
        label->adjustSize();
    }
}

// Defined here because unique_ptr needs the complete Ui::TfrmSplash to delete it, and the header
// only declares that type.
TfrmSplash::~TfrmSplash() = default;

TfrmSplash* showSplash() {
    frmSplash = new TfrmSplash();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With an available area of 1920 by 1040 at 0,0 the centres are 959,519 and 140,88, so the
        // window goes to 819,431.
        frmSplash->move(area.center() - frmSplash->rect().center());
    }
    frmSplash->show();
    // show() leaves painting to the event loop; repaint() draws at once, even if the loop is not
    // running yet.
    frmSplash->repaint();
    return frmSplash;
}
