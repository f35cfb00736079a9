/*
 * Runs the main window's frame: it builds the form, switches pages, keeps the clock and decides
 * when the window may close. Button clicks go through Guarded to their handlers, while the
 * application-wide event filter passes keys, mouse, focus and shortcut events to dispatch before
 * the controls get them. Page changes end in pageChanged, which runs the show step of the new
 * page. Both ways of leaving a page, navigate and leavingPageAllowed, first have dsinfo store the
 * focused edit, so a refused value keeps the page. The constructor must finish the form before it
 * installs the filter, because dispatch reads the form's controls.
 */
#include "app/Uprincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLocale>
#include <QScreen>
#include <QShortcutEvent>
#include <QStatusBar>
#include <QTabBar>

#include "ui/FichaGridModel.h"
#include "ui/Icons.h"
#include "ui/InfoEditLink.h"
#include "ui/Looks.h"
#include "ui/PlainTextValidator.h"
#include "ui_Uprincipal.h"

// Points at the open window: set by the constructor, null again once FormClose or the destructor
// has run, so code that uses it must allow for null.
Tfrmprincipal* frmprincipal = nullptr;

void enableControls(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* w : controls) {
        w->setEnabled(enabled);
    }
}

// The '\r' is the line break of the message boxes. With code "CL324M" and message "X" the text is
// "Código do Erro: CL324M", then "X" on the second line.
QString codedMessage(const char* code, const QString& message) {
    return QStringLiteral("Código do Erro: ") + QLatin1String(code) + QLatin1Char('\r') + message;
}

// The window keeps a reference to `platform`, so that object must outlive it. The form is set up
// first, since the links, looks and connections after it all use its controls.
Tfrmprincipal::Tfrmprincipal(platform::Platform& platform, data::Session& session,
                             QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      queries_(session),
      ui(new Ui::Tfrmprincipal),
      platform_(platform) {
    ui->setupUi(this);
    frmprincipal = this;
    // Qt deletes the window after an accepted close, so it must be created with new and not used
    // by its creator after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(789, 412);
    statusBar()->setFixedHeight(19);

    // The hooks capture `this`: the first lets the window answer a failed post of a card, the
    // second follows a successful post of the company row.
    qryFicha.OnPostError = [this](const data::EngineError& e) { qryFichaPostError(e); };
    qryInfo.AfterPost = [this] { qryInfoAfterPost(); };

    dsFicha2 = std::make_unique<FichaGridModel>(qryFicha2, ui->DBGrid1);
    dsinfo = std::make_unique<InfoEditLink>(qryInfo);
    dsinfo->Bind(ui->edtnomeemp, "Nome_Empresa");
    dsinfo->Bind(ui->edtpn1, "P_Noturno1");
    dsinfo->Bind(ui->edtpn2, "P_Noturno2");
    dsinfo->OnFailure = [this](const QString& text) { platform_.dialogs.ShowFailure(text); };

    setupLooks();
    setupConnections();

    // Remembers the last control that had the focus on the calculation page. `now` is null when
    // the application loses the focus, and controls elsewhere do not count, so the remembered one
    // survives visits to other pages and windows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && ui->tbsCalculo->isAncestorOf(now)) {
            calcFocus_ = now;
        }
    });

    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);

    // The timer is a member as well as a child. This is sound because members are destroyed before
    // the QObject base deletes its children, and the timer leaves the child list as it goes.
    Timer1.setParent(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    Timer1.start();
    // Without this call the labels would keep the form's own texts until the first timeout, one
    // second later.
    Guarded([this] { Timer1Timer(); });  // the clock shows the time from the start
}

Tfrmprincipal::~Tfrmprincipal() {
    // Taken off before the members are destroyed, so that events sent while the controls go away
    // do not reach a filter that reads them.
    qApp->removeEventFilter(this);
    // FormClose has normally cleared the pointer already. The comparison leaves it alone when it
    // has come to name another window.
    if (frmprincipal == this) {
        frmprincipal = nullptr;
    }
}

// Handlers are called from Qt's event loop, which exceptions must not cross, so they stop here and
// become an error box. The caller is not told of the failure: code after a Guarded call runs
// either way.
void Tfrmprincipal::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        platform_.dialogs.ShowFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        platform_.dialogs.ShowFailure(QStringLiteral("Erro inesperado."));
    }
}

void Tfrmprincipal::setupLooks() {
    const QString sans = QStringLiteral("MS Sans Serif");
    const QString garamond = QStringLiteral("Garamond");
    // Set on the window first: child controls without a font of their own inherit it, and the
    // calls below then override single controls.
    setFont(looks::pixelFont(sans, 11));
    setWindowIcon(icons::windowIcon());

    struct ButtonLook {
        QPushButton* button;
        icons::Kind icon;
    };
    // Only the first element names its type, which is enough for the list's element type to be
    // deduced; the others are converted to it. The same form is used for the calculation buttons
    // below.
    for (auto [b, icon] : {ButtonLook{ui->btnminfo, icons::Info}, {ui->btnec, icons::Calculator},
                           {ui->BitBtn3, icons::About}, {ui->BitBtn1, icons::Help},
                           {ui->btnsair, icons::Exit}}) {
        looks::setLook(b, garamond, 13, looks::Plain, colors::Navy);
        b->setIcon(icons::icon(icon));
    }

    setupInfoLooks();
    // The clock on the information page.
    looks::setLook(ui->Label23, sans, 11, looks::Bold | looks::Italic, colors::Maroon);
    looks::setLook(ui->Label21, sans, 11, looks::Bold, colors::Maroon);
    looks::setLook(ui->Label22, sans, 11, looks::Bold, colors::Maroon);
    looks::setLook(ui->Label19, sans, 11, looks::Bold, colors::Navy);
    looks::setLook(ui->Label20, sans, 11, looks::Bold, colors::Navy);

    // Calculation page.
    looks::setLook(ui->btnecalc, sans, 11, looks::Bold, colors::Maroon);
    ui->btnecalc->setIcon(icons::icon(icons::Calculator));
    for (auto [b, icon] :
         {ButtonLook{ui->btnCalcF, icons::AddPerson}, {ui->btnSalvC, icons::Save},
          {ui->btnCalcD, icons::NewDay}, {ui->btnFinalC, icons::Finish},
          {ui->btnCancelC, icons::Cancel}, {ui->btnzerar, icons::Zero},
          {ui->btnexcluir, icons::Delete}, {ui->btnimprimir, icons::Print}}) {
        b->setIcon(icons::icon(icon));
    }
    looks::setLook(ui->gpbFunc, sans, 11, looks::Bold, colors::Blue);

    setupAboutLooks();
}

// Qt sends a show event each time the window is shown again, so placing it and running FormShow
// are kept to the first one.
void Tfrmprincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) {
        return;
    }
    // Set before FormShow, whose message boxes can run an event loop of their own; a second show
    // event in that time must not start the steps again.
    shown_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window in the area that panels leave free. On a free 1920x1080 screen the
        // centre is (959, 539), the window's own is (394, 205), so its corner goes to (565, 334).
        move(screen->availableGeometry().center() - rect().center());
    }
    Guarded([this] { FormShow(); });
}

// ---- frame ----------------------------------------------------------------------------

void Tfrmprincipal::FormShow() {
    // A step that throws skips the ones after it, and the Guarded call in showEvent shows the
    // failure. The page's show step runs before the two queries are opened, so it cannot count on
    // open rows this first time.
    FillDestinationList();
    platform_.sound.Play(QStringLiteral("Sinos.wav"));
    showPage(ui->tbsinfo);
    qryInfo.Open();
    qryFicha.Open();
}

// Makes Enter, on the main keys or the keypad, move the focus to the next control like Tab.
// Returning true drops the key, so a focused button is not pressed by it.
bool Tfrmprincipal::FormKeyPress(QObject* watched, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt also offers the key to the native window object, which is not a widget. Dialogs and popup
    // lists are windows of their own, so Enter keeps its usual meaning there.
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    focusNextPrevChild(true);
    return true;
}

void Tfrmprincipal::applyTopButtons(bool info, bool calc, bool about) {
    ui->btnminfo->setEnabled(info);
    ui->btnec->setEnabled(calc);
    ui->BitBtn3->setEnabled(about);
}

// currentChanged is emitted only when the page really changes. Asking for the page already shown
// therefore calls pageChanged directly, and the show step runs once in both cases.
void Tfrmprincipal::showPage(QWidget* page) {
    if (ui->pgctl->currentWidget() != page) {
        ui->pgctl->setCurrentWidget(page);  // the page's show step runs through pageChanged
    } else {
        pageChanged(ui->pgctl->currentIndex());
    }
}

// An index without a page, such as -1, gives a null widget, matches no branch and does nothing.
// Failures of the show steps are shown here and do not reach navigate.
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

// What it catches is mainly a value refused by the focused edit. The operator then sees the coded
// text in `failure`, not the exception's own, and showPage has not been called.
void Tfrmprincipal::navigate(QWidget* page, const QString& failure) {
    try {
        // The focused data-aware edit gives its text to the row first; a value it refuses
        // keeps the operator on this page.
        dsinfo->UpdateFocusedEdit();
        showPage(page);
    } catch (const std::exception&) {
        platform_.dialogs.ShowMessage(codedMessage("CL324M", failure));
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

// The one test behind both the exit button and closeEvent, so the two refuse in the same cases.
bool Tfrmprincipal::somethingPending() const {
    return qryFicha.Pending() || qryInfo.Pending();
}

void Tfrmprincipal::btnsairClick() {
    if (somethingPending()) {
        platform_.dialogs.ShowMessage(codedMessage(
            "CL654S", QStringLiteral("Erro ao finalizar o sistema: \r1 - Finalize os calculos ;"
                                     "\r2 - Finalize a atualização das informações básicas.")));
        return;
    }
    platform_.dialogs.ShowMessage(QStringLiteral("Obrigado por utilizar nossos sistemas."));
    // This leads to closeEvent, which tests for pending edits again and then runs FormClose.
    close();
}

void Tfrmprincipal::closeEvent(QCloseEvent* event) {
    // Closing through the desktop (title bar, Alt+F4, logging out) must not drop a pending
    // card or company edit: it is refused like the exit button refuses.
    if (somethingPending()) {
        event->ignore();
        Guarded([this] {
            platform_.dialogs.ShowMessage(codedMessage(
                "CL654S",
                QStringLiteral("Erro ao finalizar o sistema: \r1 - Finalize os calculos ;"
                               "\r2 - Finalize a atualização das informações básicas.")));
        });
        return;
    }
    // Guarded, so that a query that fails to close is reported but does not keep the window open:
    // the event is accepted all the same.
    Guarded([this] { FormClose(); });
    event->accept();
}

void Tfrmprincipal::FormClose() {
    qryFicha.Close();
    qryInfo.Close();
    qryFicha2.Close();
    frmprincipal = nullptr;
}

void Tfrmprincipal::Timer1Timer() {
    const QDateTime now = platform_.clock.Now();
    // Hours run from 00 to 23, as the pattern has no AM/PM mark: five past two in the afternoon
    // reads 14:05:00. The date below follows the application's default locale.
    ui->Label19->setText(now.toString(QStringLiteral("hh:mm:ss")));
    ui->Label20->setText(QLocale().toString(now.date(), QLocale::LongFormat));
}

// ---- events ---------------------------------------------------------------------------

void Tfrmprincipal::setupConnections() {
    // The inner lambda copies `handler`, because it is called long after this function and its
    // local `click` are gone.
    auto click = [this](QAbstractButton* button, void (Tfrmprincipal::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    click(ui->btnminfo, &Tfrmprincipal::btnminfoClick);
    click(ui->btnec, &Tfrmprincipal::btnecClick);
    click(ui->BitBtn3, &Tfrmprincipal::BitBtn3Click);
    click(ui->BitBtn1, &Tfrmprincipal::BitBtn1Click);
    click(ui->btnsair, &Tfrmprincipal::btnsairClick);

    click(ui->btnAlterar, &Tfrmprincipal::btnAlterarClick);
    click(ui->btnSalvar, &Tfrmprincipal::btnSalvarClick);
    click(ui->btnCancelar, &Tfrmprincipal::btnCancelarClick);

    click(ui->btnCalcF, &Tfrmprincipal::btnCalcFClick);
    click(ui->btnCalcD, &Tfrmprincipal::btnCalcDClick);
    click(ui->btnCancelC, &Tfrmprincipal::btnCancelCClick);
    click(ui->btnecalc, &Tfrmprincipal::btnecalcClick);
    click(ui->btnSalvC, &Tfrmprincipal::btnSalvCClick);
    click(ui->btnFinalC, &Tfrmprincipal::btnFinalCClick);
    click(ui->btnexcluir, &Tfrmprincipal::btnexcluirClick);
    click(ui->btnzerar, &Tfrmprincipal::btnzerarClick);
    click(ui->btnimprimir, &Tfrmprincipal::btnimprimirClick);

    // Connected after setupUi, so the page selected while the form is built runs no show step;
    // FormShow asks for the first one.
    connect(ui->pgctl, &QTabWidget::currentChanged, this, &Tfrmprincipal::pageChanged);
    connect(ui->edtdia, &DaySpinEdit::clicked, this, [this] { Guarded([this] { edtdiaClick(); }); });

    // The mouse handlers of these controls follow the pointer without a button pressed.
    ui->btnecalc->setMouseTracking(true);
    for (QLabel* l : std::initializer_list<QLabel*>{ui->Label24, ui->Label16, ui->Label31, ui->Label32, ui->Label26,
                      ui->Label25}) {
        l->setMouseTracking(true);
    }
    // The destination is picked, never typed: the text box takes no key, paste, drop, middle
    // click or composed character.
    ui->ComboBox1->lineEdit()->setReadOnly(true);
    ui->ComboBox1->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    ui->ComboBox1->lineEdit()->setAcceptDrops(false);
    ui->Memo1->setContextMenuPolicy(Qt::NoContextMenu);
    ui->Memo1->setAcceptDrops(false);
    // The name and month fields keep pasted control characters out of the tables.
    auto* plainText = new PlainTextValidator(this);
    // The three controls share one validator. Setting it does not pass ownership, so the window,
    // its parent, deletes it.
    ui->edtnomefunc->setValidator(plainText);
    ui->cbxmes->setValidator(plainText);
    ui->edtnomeemp->setValidator(plainText);
}

// The window's event filter sees every event of the application first (key preview); it hands
// the events that handlers take from the controls to those handlers.
bool Tfrmprincipal::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Leaves early for the many events nobody here handles. A new case in dispatch needs its type
    // in this list too, or it will never be reached.
    if (type != QEvent::KeyPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::FocusIn && type != QEvent::Shortcut && type != QEvent::InputMethod) {
        return QMainWindow::eventFilter(watched, event);
    }
    bool handled = false;
    // If dispatch throws, `handled` stays false and the event goes on to the control as usual.
    Guarded([&] { handled = dispatch(watched, event); });
    return handled || QMainWindow::eventFilter(watched, event);
}

// Returning true drops the event; false lets the control have it, even after a handler has run.
// The order matters for keys: the Enter rule comes before the rules of single controls.
bool Tfrmprincipal::dispatch(QObject* watched, QEvent* event) {
    const auto is = [watched](const QWidget* w) { return watched == w; };
    switch (event->type()) {
        case QEvent::KeyPress:
            if (FormKeyPress(watched, event)) {
                return true;
            }
            // A key may be addressed to the spin box or to the line edit inside it, so both are
            // tested; the combo box below is treated alike.
            if (is(ui->edtdia) || is(ui->edtdia->findChild<QLineEdit*>())) {
                return edtdiaKeyPress(event);
            }
            if (is(ui->ComboBox1) || is(ui->ComboBox1->lineEdit())) {
                return ComboBox1KeyPress(event);
            }
            if (is(ui->Memo1) || is(ui->Memo1->viewport())) {
                return Memo1KeyPress(event);
            }
            if (is(ui->pgctl->tabBar())) {
                // Keys can switch tabs, so a key is dropped when the focused edit refuses its
                // value. The test runs for whichever key the tab bar gets, not just the arrows.
                return !leavingPageAllowed();
            }
            return false;
        case QEvent::MouseMove:
            if (is(ui->btnecalc)) {
                btnecalcMouseMove();
            } else if (is(ui->Label24)) {
                LabelMouseMove(ui->Label24, QStringLiteral("Esta é a versão de construção do sistema"));
            } else if (is(ui->Label16)) {
                LabelMouseMove(ui->Label16, QStringLiteral("Esta é a versão de uso do sistema."));
            } else if (is(ui->Label31)) {
                LabelMouseMove(ui->Label31, QStringLiteral("Este é o diretório de uso do sistema."));
            } else if (is(ui->Label32)) {
                LabelMouseMove(ui->Label32, QStringLiteral("Este é o número de sério do seu HD."));
            } else if (is(ui->Label26)) {
                LabelMouseMove(ui->Label26, QStringLiteral("Este sistema foi desenvolvido por Tavelo."));
            } else if (is(ui->Label25)) {
                LabelMouseMove(ui->Label25, QStringLiteral("Este é o E-Mail de contato do programador."));
            }
            return false;
        case QEvent::MouseButtonPress:
            // Tabs switch on the press, not on the release, so the refusal has to come here.
            if (is(ui->pgctl->tabBar())) {
                return !leavingPageAllowed();
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (is(ui->btnecalc)) {
                // A label has no click of its own: a left release inside it counts as one. After a
                // press that is dragged off, the release still comes to the label, but with a
                // position outside its rectangle, and is ignored.
                btnecalcMouseUp();
            } else if (is(ui->Label25) &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                       ui->Label25->rect().contains(static_cast<QMouseEvent*>(event)->pos())) {
                Label25Click();
            } else if (is(ui->Memo1->viewport())) {
                return Memo1Input(event);
            }
            return false;
        case QEvent::FocusIn:
            if (is(ui->edtextra)) {
                edtextraEnter();
            } else if (is(ui->edtnoturna) || is(ui->edthtrab)) {
                // The two fields share one enter handler.
                edtnoturnaEnter();
            } else if (is(ui->cbxmes)) {
                // Entering the box, not getting the focus back from its own list or from
                // another window.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                    cbxmesEnter();
                }
            }
            return false;
        case QEvent::InputMethod:
            // Composed characters arrive as input method events, without a key press, so
            // Memo1KeyPress alone would not see them.
            return is(ui->Memo1) && Memo1Input(event);
        case QEvent::Shortcut: {
            const auto* shortcut = static_cast<QShortcutEvent*>(event);
            if (shortcut->isAmbiguous()) {
                // Captions share letters across the pages and the top bar: the one control of
                // the current page with that letter takes it; otherwise the letter only moves
                // the focus among the buttons that have it, and never switches the page.
                if (QAbstractButton* button = pageAccelerator(shortcut->key())) {
                    // Shows the button pressed and then emits clicked, so the handler runs through
                    // the same guarded connection as a mouse click.
                    button->animateClick();
                    return true;
                }
                // Dropped for the tab bar, which would otherwise switch the page; a button still
                // gets the event and takes the focus.
                return is(ui->pgctl->tabBar());
            }
            if (is(ui->pgctl->tabBar())) {
                return !leavingPageAllowed();
            }
            return false;
        }
        default:
            return false;
    }
}

// Finds the button only when exactly one on the current page matches. For Alt+S, a single visible,
// enabled "&Salvar" is returned; with a second button on S the result is null, and the letter just
// moves the focus.
QAbstractButton* Tfrmprincipal::pageAccelerator(const QKeySequence& key) const {
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : ui->pgctl->currentWidget()->findChildren<QAbstractButton*>()) {
        // Hidden and disabled buttons do not count as rivals. A caption without a mnemonic gives
        // an empty sequence, which does not equal a pressed key.
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == key) {
            if (found != nullptr) {
                return nullptr;
            }
            found = b;
        }
    }
    return found;
}

// A tab click leaves the current page only when its focused data-aware edit accepts its text;
// otherwise the refusal is shown and the operator stays on the page.
bool Tfrmprincipal::leavingPageAllowed() {
    try {
        dsinfo->UpdateFocusedEdit();
        return true;
    } catch (const std::exception& e) {
        // The exception must be caught here: if it reached the Guarded call in eventFilter, the
        // event would count as not handled and the tab would switch despite the refused value.
        platform_.dialogs.ShowFailure(QString::fromUtf8(e.what()));
        return false;
    }
}
