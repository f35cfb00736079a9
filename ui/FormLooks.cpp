/*
 * Sets up the application's names, fonts and translated Qt texts, and gives the main form its
 * look. The startup functions change application-wide state, while the dressing functions write to
 * widgets the form's setup has already created and keep nothing between calls. dressMainForm
 * passes the window and form through one helper for each part, then sets all button pictures from
 * a single table. Colours are either fixed or taken from the window's palette at the moment of the
 * call.
 */
#include "ui/FormLooks.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <QTranslator>

#include "platform/AppInfo.h"
#include "ui_Uprincipal.h"
#include "widgets/Icons.h"
#include "widgets/Looks.h"

namespace {

const QString kSans = QStringLiteral("MS Sans Serif");
const QString kGaramond = QStringLiteral("Garamond");

// The light 3-D colour of a palette: halfway between the button face and its highlight. (Not
// QPalette::Midlight, which some styles make darker than the face.)
QColor light3D(const QPalette& palette) {
    // Each channel is averaged in whole numbers, rounding down: a face of 212 and a highlight of
    // 255 give 233. The result is opaque, as no alpha is passed on.
    const QColor face = palette.color(QPalette::Button);
    const QColor light = palette.color(QPalette::Light);
    return QColor((face.red() + light.red()) / 2, (face.green() + light.green()) / 2,
                  (face.blue() + light.blue()) / 2);
}

// The top buttons and the clock on the information page, which the frame runs.
void dressFrame(QMainWindow& window, Ui::Tfrmprincipal& ui) {
    // Makes the minimum and maximum size equal, so the operator can't resize the window.
    window.setFixedSize(789, 412);
    window.statusBar()->setFixedHeight(19);
    // Child widgets without a font of their own inherit this one.
    window.setFont(looks::pixelFont(kSans, 11));
    window.setWindowIcon(icons::windowIcon());
    for (QPushButton* b : {ui.btnminfo, ui.btnec, ui.BitBtn3, ui.BitBtn1, ui.btnsair}) {
        looks::setLook(b, kGaramond, 13, looks::Plain, colors::Navy);
    }
    looks::setLook(ui.Label23, kSans, 11, looks::Bold | looks::Italic, colors::Maroon);
    looks::setLook(ui.Label21, kSans, 11, looks::Bold, colors::Maroon);
    looks::setLook(ui.Label22, kSans, 11, looks::Bold, colors::Maroon);
    looks::setLook(ui.Label19, kSans, 11, looks::Bold, colors::Navy);
    looks::setLook(ui.Label20, kSans, 11, looks::Bold, colors::Navy);
}

void dressInfoPage(QMainWindow& window, Ui::Tfrmprincipal& ui) {
    looks::setBackground(ui.Panel2, light3D(window.palette()));
    for (QWidget* w : {ui.Label5, ui.Label6, ui.Label7, ui.Label8}) {
        looks::setLook(w, kSans, 11, looks::Bold, colors::Blue);
    }
    for (QPushButton* b : {ui.btnAlterar, ui.btnSalvar, ui.btnCancelar}) {
        looks::setLook(b, kGaramond, 13, looks::Plain, colors::Maroon);
    }
}

void dressCalculationPage(Ui::Tfrmprincipal& ui) {
    looks::setLook(ui.gpbFunc, kSans, 11, looks::Bold, colors::Blue);
    looks::setLook(ui.btnecalc, kSans, 11, looks::Bold, colors::Maroon);
}

void dressAboutPage(QMainWindow& window, Ui::Tfrmprincipal& ui) {
    const QColor tooltipBackground = window.palette().color(QPalette::ToolTipBase);
    looks::setBackground(ui.Panel8, tooltipBackground);
    // The shadowed title: the same text three times, each drawn over the one before.
    looks::setLook(ui.Label33, kSans, 24, looks::Bold | looks::Italic, colors::Silver);
    looks::setLook(ui.Label27, kSans, 24, looks::Bold | looks::Italic, colors::Teal);
    looks::setLook(ui.Label17, kSans, 24, looks::Bold | looks::Italic, colors::Navy);
    looks::setLook(ui.Label16, kSans, 16, looks::Bold, colors::Navy);
    looks::setLook(ui.Label24, kSans, 16, looks::Bold, colors::Navy);
    looks::setLook(ui.Label26, kSans, 13, looks::Bold | looks::Italic, colors::Green);
    looks::setLook(ui.Label29, kSans, 11, looks::Bold);
    looks::setLook(ui.Label30, kSans, 11, looks::Bold);
    looks::setLook(ui.Label31, kSans, 11, looks::Bold, colors::Blue);
    looks::setLook(ui.Label32, kSans, 11, looks::Bold, colors::Blue);
    looks::setLook(ui.Label25, kGaramond, 16, looks::Underline, colors::Blue);
    looks::setLook(ui.Memo1, kSans, 11, looks::Plain, colors::Green);
    // The palette is copied after setLook, so whatever that put there stays. Only Base, the
    // background of a text box, changes, to match the panel around it; the copy has no effect
    // until it is set back.
    QPalette memo = ui.Memo1->palette();
    memo.setColor(QPalette::Base, tooltipBackground);
    ui.Memo1->setPalette(memo);
    icons::showAboutPictureIn(ui.Image1);
}

// Every button's picture, page by page.
void pictureButtons(Ui::Tfrmprincipal& ui) {
    // One row for each button, held as QAbstractButton because setIcon is declared there. A new
    // button gets no picture from here until it has a row; several buttons may share a picture.
    const struct {
        QAbstractButton* button;
        icons::Kind picture;
    } pictures[] = {
        {ui.btnminfo, icons::Info},       {ui.btnec, icons::Calculator},
        {ui.BitBtn3, icons::About},       {ui.BitBtn1, icons::Help},
        {ui.btnsair, icons::Exit},        {ui.btnAlterar, icons::Edit},
        {ui.btnSalvar, icons::Save},      {ui.btnCancelar, icons::Cancel},
        {ui.btnecalc, icons::Calculator}, {ui.btnCalcF, icons::AddPerson},
        {ui.btnSalvC, icons::Save},       {ui.btnCalcD, icons::NewDay},
        {ui.btnFinalC, icons::Finish},    {ui.btnCancelC, icons::Cancel},
        {ui.btnzerar, icons::Zero},       {ui.btnexcluir, icons::Delete},
        {ui.btnimprimir, icons::Print},
    };
    for (const auto& [button, picture] : pictures) {
        button->setIcon(icons::icon(picture));
    }
}

}  // namespace

void prepareApplication() {
    QApplication::setApplicationName(platform::kApplicationTitle);
    // The base name of the desktop entry, without its .desktop suffix; it must match the installed
    // entry for the desktop to tie the windows to it.
    QApplication::setDesktopFileName(QStringLiteral("sistema-dalvek"));
    looks::installFontSubstitutes();
}

namespace startup {

QString speakPortuguese() {
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    // Only the C locale is replaced as the default. On a German system Qt's texts still turn
    // Portuguese, but dates keep the German form.
    if (QLocale::system().language() == QLocale::C) {
        QLocale::setDefault(portuguese);
    }
    // Installing a translator doesn't hand over its ownership, and it must live as long as it is
    // in use, so the application object is its parent.
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    // Tries the regional catalogue, qtbase_pt_BR, before the general qtbase_pt.
    if (!qtTexts->load(portuguese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Nothing was installed, so the translator goes now instead of staying a child of the
        // application until exit.
        delete qtTexts;
        return {};
    }
    QCoreApplication::installTranslator(qtTexts);
    return qtTexts->filePath();
}

}  // namespace startup

void dressMainForm(QMainWindow& window, Ui::Tfrmprincipal& ui) {
    dressFrame(window, ui);
    dressInfoPage(window, ui);
    dressCalculationPage(ui);
    dressAboutPage(window, ui);
    pictureButtons(ui);
}
