// "Regras de cálculo..." of the card list's menu: the office's calculation rules, read afresh
// from the database whichever engine holds it, changed in their dialog and stored whole.
#include "data/OperatorMessage.h"
#include "data/cards/OfficeRules.h"
#include "ui/URegras.h"
#include "ui/Uprincipal.h"

// The dialog is modal to the window and shown without waiting for it: its "Salvar" stores the
// rules, and a save that fails leaves it open with the operator's choices, so nothing set is
// lost without a word.
void Tfrmprincipal::editCalculationRules() {
    data::OfficeRules stored;
    try {
        stored = data::readOfficeRules(session_, data::kAliasHoras);
    } catch (const std::exception& e) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível ler as regras de cálculo.\r") +
            QString::fromStdString(data::operatorMessage(e)));
        return;
    }
    auto* dialog =
        new TfrmRegras(platform_.dialogs, stored, platform_.clock.Now().date().year(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Save = [this](const data::OfficeRules& rules) {
        try {
            data::saveOfficeRules(session_, data::kAliasHoras, rules);
        } catch (const std::exception& e) {
            platform_.dialogs.ShowMessage(
                QStringLiteral("As regras de cálculo não foram gravadas.\r") +
                QString::fromStdString(data::operatorMessage(e)));
            return false;
        }
        ShowStatusMessage(QStringLiteral("Regras de cálculo gravadas."));
        return true;
    };
    dialog->open();
}
