#pragma once

#include <QDialog>
#include <chrono>
#include <string>
#include <vector>

#include "data/cards/ClockImport.h"
#include "data/cards/EmployeeRegister.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Pairing.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
namespace data {
class CardStore;
}
namespace platform {
class Dialogs;
class FileDialogs;
}  // namespace platform

// "Importar marcações do relógio (AFD)...", once the file is read and checked: three pages.
//   1. What the file holds (the clock, the company, the period, its problems) and its employees,
//      with the months that hold their punches: the operator picks one month and the employees
//      (all by default), and may change each one's name and daily hours (from the register,
//      08:00 when unknown).
//   2. A preview per employee: each day with its four times and its results by the day
//      calculation, what was left out and why, and the cards of the same employee and month
//      stored already, each to be skipped (the default) or replaced.
//   3. "&Importar" stores the cards, all of them or none (CardStore::StoreImportedCards), adds
//      the employees the register lacked and keeps the file's employer; the report of the
//      import is shown and can be saved as a text file.
// Every step works from the keyboard: accelerators, Tab, Enter for the page's main button, Esc
// to close.
class ClockImportDialog : public QDialog {
    Q_OBJECT
  public:
    struct Services {
        platform::Dialogs& dialogs;
        platform::FileDialogs& files;
        data::EmployeeRegister& employees;
        data::CardStore& cards;
        // The register's look at the stored cards (data::storedCardsLike on the window's
        // session).
        std::function<std::vector<data::StoredMatch>(const std::vector<data::ImportedCard>&)>
            storedLike;
        std::function<std::chrono::local_seconds()> now;
        QString documents;  // the folder the report's save dialog opens in
    };
    ClockImportDialog(Services services, QString fileName, timeclock::AfdFile file,
                      timeclock::Pairing pairing, QWidget* parent = nullptr);

    // Whether any card was stored: the card list is to be read again.
    bool Stored() const { return !storedNumbers_.empty(); }
    const std::string& Report() const { return report_; }

  private:
    void buildFilePage();
    void buildPreviewPage();
    void buildReportPage();
    void fillEmployees();
    void monthChosen();
    void toPreview();
    void importCards();
    void saveReport();
    void showPage(int page);

    Services s_;
    QString fileName_;
    timeclock::AfdFile file_;
    timeclock::Pairing pairing_;
    std::vector<data::Employee> registered_;
    data::FileSurvey survey_;
    std::vector<data::ImportChoice> chosen_;
    data::ImportPlan plan_;
    std::vector<data::StoredMatch> matches_;
    std::vector<std::int64_t> storedNumbers_;
    std::string report_;

    QStackedWidget* pages_;
    QLabel* summary_;
    QComboBox* month_;
    QTableWidget* people_;
    QTreeWidget* preview_;
    QPlainTextEdit* leftOut_;
    QTableWidget* stored_;
    QPlainTextEdit* reportText_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* import_;
    QPushButton* save_;
    QPushButton* close_;
};
