#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>

#include "calc/CalcState.h"
#include "data/Query.h"
#include "data/StandardQueries.h"
#include "platform/Platform.h"

namespace Ui {
class Tfrmprincipal;
}
class QueryEditLink;
class QueryGridLink;
class QAbstractButton;
class QKeySequence;
class QLabel;

// The program's only working window: the top buttons, the pages for the company information,
// the calculations with the card list, and About, and the status bar. Every handler runs inside
// a guard that shows a failure it does not handle in the standard error box.
//
// The frame (Uprincipal.cpp) holds what is the window's own: the top buttons and navigation,
// the Enter rule, the clock and the exit rule. Each page (ui/) connects, styles and filters its
// own controls in a setup of its own, which the constructor calls.
class Tfrmprincipal : public QMainWindow {
    Q_OBJECT
    // The steps of the first showing that need the sounds and printers are done (see
    // startDevices).
    Q_PROPERTY(bool devicesStarted READ DevicesStarted)
public:
    // The queries run in `session`, which must outlive the window.
    explicit Tfrmprincipal(platform::Platform& platform,
                           data::Session& session = data::Session::Default(),
                           QWidget* parent = nullptr);
    ~Tfrmprincipal() override;

private:
    data::StandardQueries queries_;  // owned for the window's whole life

public:
    // The queries over the tables, as the handlers name them.
    data::Query& qryFicha = queries_.qryFicha;
    data::Query& qryFicha2 = queries_.qryFicha2;
    data::Query& qryInfo = queries_.qryInfo;
    data::Query& qryControle = queries_.qryControle;
    data::Query& qryZerar = queries_.qryZerar;
    data::Query& qryExcluir = queries_.qryExcluir;

    const calc::CalcState& State() const { return CalcState; }
    bool DevicesStarted() const { return devicesStarted_; }
    Ui::Tfrmprincipal* Form() const { return ui.get(); }

    // Runs a handler; a failure that escapes it is shown in the standard error box.
    void Guarded(const std::function<void()>& handler);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Key preview: the window's own rules for the keys of its controls, before they see them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The wiring every setup uses: a button's click runs a handler, guarded; the events of `types` that `watched` receives go to `handler` first, guarded
    // (true drops the event).
    void wire(QAbstractButton* button, void (Tfrmprincipal::*handler)());
    void filter(QObject* watched, std::initializer_list<QEvent::Type> types,
                std::function<bool(QEvent*)> handler);

    // Frame.
    void setupFrame();
    void FormShow();
    void startDevices();
    bool FormKeyPress(QObject* watched, QEvent* event);
    bool acceleratorPressed(QObject* watched, QEvent* event);
    void btnminfoClick();
    void btnecClick();
    void BitBtn3Click();
    void btnsairClick();
    void FormClose();
    void Timer1Timer();
    bool somethingPending() const;
    void showExitRefused();
    void showPage(QWidget* page);
    void pageChanged(int index);
    void applyTopButtons(bool info, bool calc, bool about);
    void navigate(QWidget* page, const QString& failure);
    bool leavingPageAllowed();
    QAbstractButton* pageAccelerator(const QKeySequence& key) const;

    // Company information page.
    void setupInfoPage();
    void tbsinfoShow();
    void btnAlterarClick();
    void btnSalvarClick();
    void btnCancelarClick();
    void qryInfoAfterPost();
    void setInfoLook(bool editing);

    // Calculation page and the card.
    void setupCalculationPage();
    void tbsCalculoShow();
    void resumeCardFocus();
    void cbxmesEnter();
    void btnCalcFClick();
    void btnCalcDClick();
    void btnCancelCClick();
    void btnecalcClick();
    void edtdiaClick();
    bool edtdiaKeyPress(QEvent* event);
    void btnecalcMouseMove();
    void btnecalcMouseUp();
    void edtextraEnter();
    void edtnoturnaEnter();
    void btnSalvCClick();
    void btnFinalCClick();
    void qryFichaPostError(const data::EngineError& error);
    std::int32_t nextCardNumber();
    void postFichaTakingFreeNumber();
    void showPostErrorMessage();

    // Card list.
    void setupCardList();
    void btnexcluirClick();
    void btnzerarClick();

    // Printing.
    void setupPrinting();
    void FillDestinationList();
    bool ComboBox1KeyPress(QEvent* event);
    void btnimprimirClick();

    // About page.
    void setupAboutPage();
    void tbssobreShow();
    bool Memo1KeyPress(QEvent* event);
    bool Memo1Input(QEvent* event);
    void LabelMouseMove(QLabel* label, const QString& hint);
    void Label25Click();
    void BitBtn1Click();

    std::unique_ptr<Ui::Tfrmprincipal> ui;
    platform::Platform& platform_;
    calc::CalcState CalcState;
    std::unique_ptr<QueryGridLink> dsFicha2;
    std::unique_ptr<QueryEditLink> dsinfo;
    QTimer Timer1;
    QPointer<QWidget> calcFocus_;  // the control last focused on the calculation page
    bool shown_ = false;
    bool painted_ = false;
    bool devicesStarted_ = false;
    // Owns the event hooks and the connections of the pages; declared last, so they end before
    // anything they use.
    QObject wiring_;
};

// Enables or disables every control of the list.
void enableControls(std::initializer_list<QWidget*> controls, bool enabled);

// "Código do Erro: <code>\r<message>", the text of every coded failure message.
QString codedMessage(const char* code, const QString& message);
