#include "ui/Uprincipal.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QShortcutEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <cstdio>

#include "ui/FormLooks.h"
#include "data/cards/CardStore.h"
#include "data/cards/DraftStore.h"
#include "data/OperatorMessage.h"
#include "ui/QueryEditLink.h"
#include "ui/QueryGridLink.h"
#include "ui_Uprincipal.h"
#include "widgets/EventHook.h"

namespace {

const QString kExitRefused = QStringLiteral(
    "Erro ao finalizar o sistema: \r1 - Finalize os calculos ;\r2 - Finalize a atualização das "
    "informações básicas.");

}  // namespace

void enableControls(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* w : controls) {
        w->setEnabled(enabled);
    }
}

QString codedMessage(const char* code, const QString& message) {
    return QStringLiteral("Código do Erro: ") + QLatin1String(code) + QLatin1Char('\r') + message;
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

Tfrmprincipal::Tfrmprincipal(platform::Platform& platform, data::Session& session, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      queries_(session),
      ui(new Ui::Tfrmprincipal),
      platform_(platform),
      session_(session) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    dressMainForm(*this, *ui);

    setupFrame();
    setupInfoPage();
    setupCalculationPage();
    setupCardList();
    setupPrinting();
    setupAboutPage();

    Timer1.setParent(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    // At each tick, unless a handler (or a box of one) is under way, the card list follows
    // what the office's other PCs stored.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        const bool idle = handlersRunning_ == 0;
        Guarded([this] { Timer1Timer(); });
        if (idle) {
            Guarded([this] { followStoredCards(); });
        }
    });
    Timer1.start();
    Guarded([this] { Timer1Timer(); });  // the clock shows the time from the start

    statusHold_.setSingleShot(true);
    statusHold_.setInterval(10000);
    connect(&statusHold_, &QTimer::timeout, this,
            [this] { Guarded([this] { endStatusMessage(); }); });
}

Tfrmprincipal::~Tfrmprincipal() {
    stopDailyCheck();  // stopped and waited for while the whole window is still there
    stopPurge();
    qApp->removeEventFilter(this);
}

void Tfrmprincipal::Guarded(const std::function<void()>& handler) {
    struct Running {
        int& count;
        explicit Running(int& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running(handlersRunning_);
    try {
        handler();
    } catch (const std::exception& e) {
        ShowFailure(e);
    } catch (...) {
        platform_.dialogs.ShowFailure(QStringLiteral("Erro inesperado."));
    }
}

void Tfrmprincipal::ShowFailure(const std::exception& failure) {
    platform_.dialogs.ShowFailure(QString::fromStdString(data::operatorMessage(failure)));
}

void Tfrmprincipal::reportFailure(const char* code, const QString& message,
                                  const std::exception& failure) {
    logFailure(code, data::operatorMessage(failure));
    platform_.dialogs.ShowMessage(codedMessage(code, message));
    if (const std::string lost = data::unreachableDatabaseSentence(failure); !lost.empty()) {
        ShowStatusMessage(QString::fromStdString(lost));
    }
}

void Tfrmprincipal::logFailure(const char* code, const std::string& reason) {
    const QByteArray line = (QStringLiteral("Sistema Dalvek: ") + QLatin1String(code) +
                             QStringLiteral(": ") + QString::fromStdString(reason).simplified())
                                .toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

void Tfrmprincipal::wire(QAbstractButton* button, void (Tfrmprincipal::*handler)()) {
    connect(button, &QAbstractButton::clicked, &wiring_,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void Tfrmprincipal::filter(QObject* watched, std::initializer_list<QEvent::Type> types,
                           std::function<bool(QEvent*)> handler) {
    onEvents(&wiring_, watched, types, [this, handler = std::move(handler)](QEvent* event) {
        bool handled = false;
        Guarded([&] { handled = handler(event); });
        return handled;
    });
}

// ---- frame ----------------------------------------------------------------------------

void Tfrmprincipal::setupFrame() {
    wire(ui->btnminfo, &Tfrmprincipal::btnminfoClick);
    wire(ui->btnec, &Tfrmprincipal::btnecClick);
    wire(ui->BitBtn3, &Tfrmprincipal::BitBtn3Click);
    wire(ui->BitBtn1, &Tfrmprincipal::BitBtn1Click);
    wire(ui->btnsair, &Tfrmprincipal::btnsairClick);

    connect(ui->pgctl, &QTabWidget::currentChanged, this, &Tfrmprincipal::pageChanged);
    // A tab leaves the current page only when the focused data-aware edit accepts its text.
    filter(ui->pgctl->tabBar(), {QEvent::MouseButtonPress, QEvent::KeyPress, QEvent::Shortcut},
           [this](QEvent*) { return !leavingPageAllowed(); });

    // Key preview: the window sees every key of its controls before they do.
    qApp->installEventFilter(this);
}

void Tfrmprincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    Guarded([this] { FormShow(); });
    // Once the window is on the screen: the day's look at the database starts beside it, and a
    // card that an earlier run left unfinished is offered.
    QTimer::singleShot(0, this, [this] {
        Guarded([this] { startDailyCheck(); });
        Guarded([this] { offerDrafts(); });
    });
}

void Tfrmprincipal::FormShow() {
    showPage(ui->tbsinfo);
    qryInfo.Open();
    qryFicha.Open();
}

// Once the window's first frame is on the screen, the sounds and printers are got ready (their
// libraries load meanwhile, off the window's thread), and then the first showing's remaining
// steps run.
void Tfrmprincipal::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (painted_) {
        return;
    }
    painted_ = true;
    // Posted: the window's controls are painted after the window itself.
    QTimer::singleShot(0, this, [this] {
        platform_.devices.WhenReady(this, [this] { Guarded([this] { startDevices(); }); });
    });
}

// The destination list and the chimes of the first showing; once only. The calculation page,
// where the list is, runs them itself should it be shown before the sounds and printers are
// ready.
void Tfrmprincipal::startDevices() {
    if (devicesStarted_) {
        return;
    }
    devicesStarted_ = true;
    FillDestinationList();
    platform_.sound.Play(QStringLiteral("Sinos.wav"));
}

// Only the window's own rules are here: the Enter rule, the accelerators that several
// controls share and the hints of the status bar. Each page hooks the events of its own
// controls (see its setup).
bool Tfrmprincipal::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        pointerMoved(watched);
        return QMainWindow::eventFilter(watched, event);
    }
    // The operator's next click or key in the window ends a message's hold on the status bar,
    // before the control it reaches does anything (which may put a message of its own).
    if (statusHeld_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                        type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) {
            Guarded([this] { endStatusMessage(); });
        }
    }
    if (type != QEvent::KeyPress && type != QEvent::Shortcut) {
        return QMainWindow::eventFilter(watched, event);
    }
    bool handled = false;
    Guarded([&] {
        handled = type == QEvent::KeyPress ? FormKeyPress(watched, event)
                                           : acceleratorPressed(watched, event);
    });
    return handled || QMainWindow::eventFilter(watched, event);
}

bool Tfrmprincipal::FormKeyPress(QObject* watched, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    // The open list of a field's completer: the completer takes the highlighted entry (or keeps
    // the text typed when none is) and closes the list; then the focus moves on from the field.
    if (auto* list = qobject_cast<QAbstractItemView*>(watched)) {
        for (QLineEdit* field : findChildren<QLineEdit*>()) {
            if (field->completer() != nullptr && field->completer()->popup() == list) {
                QTimer::singleShot(0, field, [this, field] {
                    if (focusWidget() == field) {
                        // The window takes the keys back from its closed list.
                        activateWindow();
                        field->setFocus(Qt::OtherFocusReason);
                        focusNextPrevChild(true);
                    }
                });
                return false;
            }
        }
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    focusNextPrevChild(true);
    return true;
}

// Captions share letters across the pages and the top bar: the one control of the current page
// with that letter takes it; otherwise the letter only moves the focus among the buttons that
// have it, and never switches the page.
bool Tfrmprincipal::acceleratorPressed(QObject* watched, QEvent* event) {
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!shortcut->isAmbiguous() || widget == nullptr || widget->window() != this) {
        return false;
    }
    if (QAbstractButton* button = pageAccelerator(shortcut->key())) {
        button->animateClick();
        return true;
    }
    if (QAbstractButton* button = topButtonOfItsTab(shortcut->key())) {
        button->animateClick();
        return true;
    }
    return watched == ui->pgctl->tabBar();
}

// A top button that shares its letter only with the tab of its page ("&Informações"): both
// would show that page, so the letter does.
QAbstractButton* Tfrmprincipal::topButtonOfItsTab(const QKeySequence& key) const {
    QAbstractButton* only = nullptr;
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == key) {
            if (only != nullptr) {
                return nullptr;
            }
            only = b;
        }
    }
    const std::pair<QAbstractButton*, QWidget*> pages[] = {
        {ui->btnminfo, ui->tbsinfo}, {ui->btnec, ui->tbsCalculo}, {ui->BitBtn3, ui->tbssobre}};
    for (const auto& [button, page] : pages) {
        if (only == button &&
            QKeySequence::mnemonic(ui->pgctl->tabText(ui->pgctl->indexOf(page))) == key) {
            return button;
        }
    }
    return nullptr;
}

// Qt shows a control's own hint when the pointer enters it and clears it when the pointer
// leaves; a control without a hint of its own is to show the nearest enclosing control's, also
// when the pointer comes to it from a control with a hint. Once the pointer has settled, the
// status bar shows the hint the control under it takes from its enclosing controls.
void Tfrmprincipal::pointerMoved(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (hintDue_ || widget == nullptr || widget->window() != this) {
        return;
    }
    hintDue_ = true;
    QTimer::singleShot(0, this, [this] {
        hintDue_ = false;
        showHintUnderPointer();
    });
}

QWidget* Tfrmprincipal::widgetUnderPointer() {
    QWidget* under = this;
    for (bool deeper = underMouse(); deeper;) {
        deeper = false;
        for (QWidget* child : under->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isVisible() && child->underMouse()) {
                under = child;  // the last one is the one on top
                deeper = true;
            }
        }
    }
    return under;
}

void Tfrmprincipal::showHintUnderPointer() {
    if (statusHeld_) {
        return;
    }
    QWidget* under = widgetUnderPointer();
    if (!under->statusTip().isEmpty()) {
        return;  // its own hint, which Qt has shown
    }
    QString hint;
    for (QWidget* w = under; w != this && underMouse() && hint.isEmpty(); w = w->parentWidget()) {
        hint = w->statusTip();
    }
    // Where no hint applies, only a hint this rule showed goes: the status bar keeps any other
    // text (the printout's progress).
    const QString shown = statusBar()->currentMessage();
    if (hint.isEmpty() ? shown == inheritedHint_ : shown != hint) {
        inheritedHint_ = hint;
        QStatusTipEvent tip(hint);
        QCoreApplication::sendEvent(under, &tip);
    }
}

// While a message of the program's holds the status bar, the hints that Qt and the window send
// as the pointer moves go nowhere.
bool Tfrmprincipal::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip && statusHeld_) {
        return true;
    }
    return QMainWindow::event(event);
}

void Tfrmprincipal::ShowStatusMessage(const QString& text) {
    statusBar()->showMessage(text);
    statusHeld_ = true;
    statusHold_.start();
}

// The hints resume at once with the one under the pointer: its own, which Qt showed when the
// pointer entered it, or the one it takes from its enclosing controls.
void Tfrmprincipal::endStatusMessage() {
    if (!statusHeld_) {
        return;
    }
    statusHeld_ = false;
    statusHold_.stop();
    QWidget* under = widgetUnderPointer();
    if (under != this && !under->statusTip().isEmpty()) {
        QStatusTipEvent tip(under->statusTip());
        QCoreApplication::sendEvent(under, &tip);
        return;
    }
    showHintUnderPointer();
}

QAbstractButton* Tfrmprincipal::pageAccelerator(const QKeySequence& key) const {
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : ui->pgctl->currentWidget()->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == key) {
            if (found != nullptr) {
                return nullptr;
            }
            found = b;
        }
    }
    return found;
}

void Tfrmprincipal::applyTopButtons(bool info, bool calc, bool about) {
    ui->btnminfo->setEnabled(info);
    ui->btnec->setEnabled(calc);
    ui->BitBtn3->setEnabled(about);
}

void Tfrmprincipal::showPage(QWidget* page) {
    if (ui->pgctl->currentWidget() != page) {
        ui->pgctl->setCurrentWidget(page);  // the page's show step runs through pageChanged
    } else {
        pageChanged(ui->pgctl->currentIndex());
    }
}

void Tfrmprincipal::pageChanged(int index) {
    QWidget* page = ui->pgctl->widget(index);
    if (page == ui->tbsinfo) {
        Guarded([this] { tbsinfoShow(); });
    } else if (page == ui->tbsCalculo) {
        Guarded([this] { tbsCalculoShow(); });
    } else if (page == ui->tbssobre) {
        Guarded([this] { tbssobreShow(); });
    }
}

void Tfrmprincipal::navigate(QWidget* page, const QString& failure) {
    // A click on the button has taken the focus from the data-aware edit: the edit was left,
    // and a value it refuses is shown as when it is left by Tab. An accelerator leaves the focus
    // in the edit, and the page cannot be opened.
    const bool editLeft = !dsinfo->EditFocused();
    try {
        // The data-aware edits give their text to the row first; a value refused keeps the
        // operator on this page.
        dsinfo->UpdateFocusedEdit();
    } catch (const std::exception& e) {
        if (editLeft) {
            ShowFailure(e);
        } else {
            reportFailure("CL324M", failure, e);
        }
        return;
    }
    try {
        showPage(page);
    } catch (const std::exception& e) {
        reportFailure("CL324M", failure, e);
    }
}

// A tab click leaves the current page only when its focused data-aware edit accepts its text;
// otherwise the refusal is shown and the operator stays on the page.
bool Tfrmprincipal::leavingPageAllowed() {
    try {
        dsinfo->UpdateFocusedEdit();
        return true;
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
}

void Tfrmprincipal::btnminfoClick() {
    navigate(ui->tbsinfo, QStringLiteral("Impossível abrir tela de Informações."));
}

void Tfrmprincipal::btnecClick() {
    navigate(ui->tbsCalculo, QStringLiteral("Impossível abrir tela de Calculos."));
}

void Tfrmprincipal::BitBtn3Click() {
    navigate(ui->tbssobre, QStringLiteral("Impossível abrir tela Sobre."));
}

bool Tfrmprincipal::somethingPending() const {
    return qryFicha.Pending() || qryInfo.Pending();
}

void Tfrmprincipal::showExitRefused() {
    platform_.dialogs.ShowMessage(codedMessage("CL654S", kExitRefused));
}

void Tfrmprincipal::btnsairClick() {
    if (somethingPending()) {
        showExitRefused();
        return;
    }
    platform_.dialogs.ShowMessage(QStringLiteral("Obrigado por utilizar nossos sistemas."));
    close();
}

void Tfrmprincipal::closeEvent(QCloseEvent* event) {
    // Closing through the desktop (title bar, Alt+F4, logging out) must not drop a pending
    // card or company edit: it is refused like the exit button refuses.
    if (somethingPending()) {
        event->ignore();
        Guarded([this] { showExitRefused(); });
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

// The window is destroyed, not hidden, once closed (Qt::WA_DeleteOnClose).
void Tfrmprincipal::FormClose() {
    // A daily check still running is stopped: it leaves no half-made backup behind.
    closed_ = true;
    stopDailyCheck();
    stopPurge();
    qryFicha.Close();
    qryInfo.Close();
    qryFicha2.Close();
}

void Tfrmprincipal::Timer1Timer() {
    const QDateTime now = platform_.clock.Now();
    ui->Label19->setText(now.toString(QStringLiteral("hh:mm:ss")));
    ui->Label20->setText(QLocale().toString(now.date(), QLocale::LongFormat));
}
