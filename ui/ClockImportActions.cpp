// The register of employees and the import of a time clock's file, from the card list's menu,
// and the register's names offered in the calculation page's name field.
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringListModel>
#include <optional>

#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "data/cards/ClockImport.h"
#include "data/cards/EmployeeRegister.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Pairing.h"
#include "ui/ClockImportDialog.h"
#include "ui/EmployeesDialog.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"
#include "widgets/BackgroundWork.h"

namespace {

// Serves both as the caption of the file chooser and as the title given to the background work.
const QString kImportTitle = QStringLiteral("Importar marcações do relógio (AFD)");

}  // namespace

void Tfrmprincipal::openEmployees() {
    // Declared before the dialog, so it is destroyed after it; exec() returns once the dialog is
    // closed.
    data::EmployeeRegister employees(session_, data::kAliasHoras);
    EmployeesDialog dialog(platform_.dialogs, employees, this);
    dialog.exec();
}

// The names of the register, read again each time the name field is entered; without them
// (a register that cannot be read) the field works as it always did.
void Tfrmprincipal::refreshNameCompleter() {
    // The field may have no completer, or one over another kind of model; qobject_cast then gives
    // null and nothing is refreshed.
    QCompleter* completer = ui->edtnomefunc->completer();
    auto* model = completer ? qobject_cast<QStringListModel*>(completer->model()) : nullptr;
    if (model == nullptr) {
        return;
    }
    // The names are gathered in a list of their own first, so a read that fails halfway leaves the
    // previous suggestions untouched.
    QStringList names;
    try {
        for (const data::Employee& e : data::EmployeeRegister(session_, data::kAliasHoras).List()) {
            names << QString::fromStdString(e.nome);
        }
    } catch (const std::exception&) {
        return;
    }
    // Setting the list resets the model under the completer, so it is done just when the names or
    // their order have changed.
    if (names != model->stringList()) {
        model->setStringList(names);
    }
}

// Reads and pairs the file off to the side behind a progress display, then hands both results to
// ClockImportDialog. Leaving the file chooser or stopping the reading ends it silently; a refused
// file or one without punches ends it with a message.
void Tfrmprincipal::importClockFile() {
    const std::optional<QString> path = platform_.files.OpenFileName(
        kImportTitle, documentsFolder(),
        QStringLiteral("Arquivos AFD (*.txt *.TXT *.afd *.AFD);;Todos os arquivos (*)"));
    if (!path) {
        return;
    }
    const std::filesystem::path local(QFile::encodeName(*path).toStdString());
    // Filled by reference from the work below, so they live outside it. The file is optional
    // because it has no value until readAfdFile returns.
    std::optional<timeclock::AfdFile> file;
    timeclock::Pairing pairing;
    try {
        const WorkEnd end =
            runInBackground(this, kImportTitle, QStringLiteral("Conferindo o arquivo..."),
                            [&](WorkProgress& progress) {
                                timeclock::ReadOptions options;
                                // The reader calls this with its position, and the value returned
                                // tells it whether to go on: false once the operator has asked to
                                // stop.
                                options.progress = [&](std::uint64_t done, std::uint64_t total) {
                                    progress.Report(static_cast<std::int64_t>(done),
                                                    static_cast<std::int64_t>(total));
                                    return !progress.Stopped();
                                };
                                file = timeclock::readAfdFile(local, options);
                                progress.Say(QStringLiteral("Separando as marcações em dias..."));
                                // Pairing gives no counts of its own, so the figures left from the
                                // reading are replaced by zeros.
                                progress.Report(0, 0);
                                pairing = timeclock::pairPunches(file->punches);
                            });
        // A stop can show up in two ways, as this result or as the reader's AfdCancelled
        // exception; both mean leaving without a message.
        if (end == WorkEnd::Cancelled) {
            return;
        }
    } catch (const timeclock::AfdCancelled&) {
        return;
    } catch (const timeclock::AfdRefused& e) {
        platform_.dialogs.ShowMessage(QString::fromStdString(e.what()));
        return;
    }
    // The first test guards the dereference in the second, since file is empty until the reading
    // has succeeded.
    if (!file || file->punches.empty()) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("O arquivo não tem marcações de ponto que possam ser importadas."));
        return;
    }
    data::EmployeeRegister employees(session_, data::kAliasHoras);
    // The services come first, in the order of the dialog's Services members. file and pairing are
    // moved from here and must not be read afterwards; path is still used for the status message.
    ClockImportDialog dialog({platform_.dialogs, platform_.files, employees, cards(),
                              [this](const std::vector<data::ImportedCard>& c) {
                                  return data::storedCardsLike(session_, data::kAliasHoras, c);
                              },
                              [this] { return localNow(); }, documentsFolder()},
                             QDir::toNativeSeparators(*path), std::move(*file), std::move(pairing),
                             this);
    dialog.exec();
    // The open query does not hold the new cards, so it is closed and opened again, then placed on
    // its last record.
    if (dialog.Stored()) {
        qryFicha2.Close();
        qryFicha2.Open();
        qryFicha2.Last();
        ShowStatusMessage(
            QStringLiteral("Marcações importadas de %1.").arg(QDir::toNativeSeparators(*path)));
    }
}
