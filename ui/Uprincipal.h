#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "calc/CalcState.h"
#include "calc/CardDraft.h"
#include "data/cards/CardDeletion.h"
#include "data/cards/DailyCheck.h"
#include "data/cards/DeletedCards.h"
#include "data/cards/StoredCards.h"
#include "data/Query.h"
#include "data/StandardQueries.h"
#include "platform/Platform.h"

namespace Ui {
class Tfrmprincipal;
}
namespace data {
class CardStore;
class Database;
class DraftStore;
class PayrollContext;
}  // namespace data
class BusyCursor;
class WorkProgress;
class QueryEditLink;
class QueryGridLink;
class QAbstractButton;
class QKeySequence;
class QLabel;
class QMenu;
class QPushButton;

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
    // How long, in milliseconds, a message of the program's holds the status bar against the
    // hints (see ShowStatusMessage); 10 000 unless changed.
    Q_PROPERTY(int statusMessageMs READ StatusMessageMs WRITE SetStatusMessageMs)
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
    data::Query& qryArquivo = queries_.qryArquivo;

    const calc::CalcState& State() const { return CalcState; }
    bool DevicesStarted() const { return devicesStarted_; }
    Ui::Tfrmprincipal* Form() const { return ui.get(); }

    // Runs a handler; a failure that escapes it is shown in the standard error box.
    void Guarded(const std::function<void()>& handler);
    // Shows a failure in the standard error box, an engine's with its sentence first.
    void ShowFailure(const std::exception& failure);

    // Puts a message of the program's (a file written, the printout's progress, why a write
    // failed) in the status bar. It stays, whatever hints the pointer meets, until the
    // operator's next click or key in the window or statusMessageMs, whichever comes first;
    // then the status bar shows the hint under the pointer again, or keeps the message where
    // no hint applies. Another message starts the count again.
    void ShowStatusMessage(const QString& text);
    int StatusMessageMs() const { return statusHold_.interval(); }
    void SetStatusMessageMs(int ms) { statusHold_.setInterval(ms); }

    // Arms the once-a-day look at the database (its integrity, then the day's first backup),
    // which starts beside the window, off its thread, once the window has been shown. The
    // program's start arms it; a window made without it never runs it.
    void ArmDailyCheck() { dailyCheckArmed_ = true; }
    // Whether the daily check has started and its outcome is still to be told.
    bool DailyCheckRunning() const { return dailyCheckRunning_; }

    // Arms the removal of the deleted cards whose days are over, which starts beside the window,
    // off its thread, once the daily check has ended (or when there is none). The program's
    // start arms it; a window made without it never runs it.
    void ArmPurge() { purgeArmed_ = true; }
    // Whether that removal has started and not yet ended.
    bool PurgeRunning() const { return purgeRunning_; }

  protected:
    bool event(QEvent* event) override;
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

    // A handler's coded failure: shows "Código do Erro: <code>\r<message>", the one box the
    // handler has for it, and writes one line with the code and the failure's own text to the
    // standard error stream, for whoever looks after the office's computers (the only thing
    // the window logs). When the failure is the cards' server that could not be reached or was
    // lost, which the box does not say, its sentence then goes into the status bar as well
    // (ShowStatusMessage), so the office looks at the server rather than at this computer.
    void reportFailure(const char* code, const QString& message, const std::exception& failure);
    // The line of reportFailure: "Sistema Dalvek: <code>: <reason>", the reason's line breaks
    // and runs of blanks made single spaces.
    static void logFailure(const char* code, const std::string& reason);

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
    QAbstractButton* topButtonOfItsTab(const QKeySequence& key) const;
    void pointerMoved(QObject* watched);
    QWidget* widgetUnderPointer();
    void showHintUnderPointer();
    void endStatusMessage();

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
    bool cbxmesListKey(QEvent* event);
    void focusDay();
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
    // The page once a card is stored: the day's fields closed, only "&Incluir Funcionário" to
    // press, the day's values cleared, the applause.
    void pageAfterCardStored();
    std::optional<calc::CardDays> pendingCardDays() const;
    void postFichaTakingFreeNumber();
    void showPostErrorMessage();

    // Correcting a stored card (ui/CardCorrection.cpp): "Corrigir cartão..." opens the card
    // the list shows as current as the pending card, and "&Finalizar Calculos" replaces the
    // stored card by it.
    struct Correction {
        data::ListedCard opened;  // the stored card as it was read when the correction began
        std::optional<int> year;  // kept: a correction keeps the card's year
        std::string cpfPis;       // and its employee
    };
    void setupCardCorrection(QMenu* menu);
    void correctCard();
    void openCorrection(const data::StoredCard& card, const data::ListedCard& listed);
    void showCorrection(bool shown);
    void edtdiaChange();
    void btnRetirarDClick();
    void finalizeCorrection();
    calc::CardDays correctionDays() const;
    QString cardNamed(std::int64_t controle, const QString& nome) const;

    // Card list.
    void setupCardList();
    void followStoredCards();
    void readCardListAgain();
    void moveCardListTo(std::int64_t controle);
    void btnexcluirClick();
    void btnzerarClick();
    std::optional<data::ListedCard> currentListedCard() const;
    void showCardNoLongerListed(const data::ListedCard& card, const QString& nome);
    void showCardsKept(int kept);
    // The deleted cards: the list to bring them back, and the bringing back.
    void showDeletedCards();
    bool bringBackCards(const std::vector<data::BringBackChoice>& chosen);

    // Keeping the operator's work safe: the store of the cards, the daily check, the drafts of
    // the pending card and the files that stop a write (ui/CardSafety.cpp).
    std::filesystem::path databaseFile() const;
    data::CardStore& cards();
    std::chrono::local_seconds localNow() const;
    void showClearing(const data::ClearResult& cleared, BusyCursor& cursor);
    void cardListAboutToBeRead();
    void startDailyCheck();
    void dailyCheckEnded(const data::DailyCheck::Outcome& outcome);
    void stopDailyCheck() noexcept;
    void startPurge();
    void stopPurge() noexcept;
    void explainUnwritableFiles();
    data::DraftStore& drafts();
    calc::CardDraft pendingCardDraft();
    void saveDraft();
    void discardDraft();
    void offerDrafts();
    bool draftsCardStored(const calc::CardDraft& draft);
    void continueCard(const calc::CardDraft& draft);

    // The card list's menu: the stored cards as a PDF file or a spreadsheet.
    enum class CardFile { Pdf, CardsCsv, DaysCsv };
    void setupCardListMenu();
    void DBGrid1ContextPopup(const QPoint& globalPos);
    void saveCardFile(CardFile file);
    static std::uint64_t writeCardFile(CardFile file, const std::filesystem::path& aliasFile,
                                       const std::filesystem::path& target, WorkProgress& progress,
                                       const data::PayrollContext& context,
                                       std::unique_ptr<data::StoredCardReader> days);
    // "Regras de cálculo...": the office's rules in their dialog (ui/CalculationRules.cpp).
    void editCalculationRules();

    // The register of employees and the import of a time clock's file, from the card list's
    // menu (ui/ClockImportActions.cpp).
    void openEmployees();
    void importClockFile();
    void refreshNameCompleter();

    // The monthly time sheets of the card list's menu (ui/TimeSheets.cpp).
    enum class SheetOutput { File, Printer };
    struct SheetCards {
        data::ListedCard listed;  // the card the list showed as current
        std::string nome, mes;    // as it showed them
        bool onlyOne = false;     // that card's sheet, or every card's
    };
    void setupTimeSheetEntries(QMenu* menu);
    std::optional<SheetCards> chooseSheetCards();
    void timeSheets(SheetOutput output);

    // The payroll summary of every card under the office's rules (ui/PayrollSummary.cpp).
    enum class SummaryFile { Csv, Pdf };
    void setupPayrollSummaryEntries(QMenu* menu);
    void payrollSummary(SummaryFile kind);
    // Reads the office's calculation rules as they are now into `context`, for the file or
    // sheet `forWhat` names ("o espelho de ponto"); when they cannot be read, tells the operator
    // so and returns false.
    bool readOfficeRules(const QString& forWhat, data::PayrollContext& context);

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
    QString labelToolTip(const QLabel* label, const QString& hint) const;
    void Label25Click();
    void BitBtn1Click();

    std::unique_ptr<Ui::Tfrmprincipal> ui;
    platform::Platform& platform_;
    data::Session& session_;
    std::unique_ptr<data::CardStore> cards_;
    std::weak_ptr<data::Database> cardsDatabase_;  // the database cards_ was made for
    std::unique_ptr<data::DraftStore> drafts_;
    bool dailyCheckArmed_ = false;
    bool dailyCheckRunning_ = false;
    bool purgeArmed_ = false;
    bool purgeRunning_ = false;
    bool closed_ = false;
    int handlersRunning_ = 0;  // Guarded handlers under way, nested ones too
    calc::CalcState CalcState;
    std::optional<Correction> correction_;  // the pending card corrects a stored card
    QPushButton* btnRetirarD = nullptr;     // "Re&tirar Dia", shown in a correction
    std::unique_ptr<QueryGridLink> dsFicha2;
    std::unique_ptr<QueryEditLink> dsinfo;
    QTimer Timer1;
    QPointer<QWidget> calcFocus_;  // the control last focused on the calculation page
    bool shown_ = false;
    bool painted_ = false;
    bool devicesStarted_ = false;
    bool hintDue_ = false;   // the status bar is to show the hint under the pointer
    QString inheritedHint_;  // the enclosing control's hint it shows, if any
    QTimer statusHold_;      // the time a message of the program's holds off the hints
    bool statusHeld_ = false;
    // Owns the event hooks and the connections of the pages; declared last, so they end before
    // anything they use.
    QObject wiring_;
};

// Enables or disables every control of the list.
void enableControls(std::initializer_list<QWidget*> controls, bool enabled);

// "Código do Erro: <code>\r<message>", the text of every coded failure message.
QString codedMessage(const char* code, const QString& message);

// The folder a save dialog opens in: the user's documents, or the home folder without them.
QString documentsFolder();
