// The card list: the grid of the stored cards, deleting the current card, and clearing every
// card.
#include "ui/Uprincipal.h"
#include "data/cards/CardStore.h"
#include "ui/QueryGridLink.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"

void Tfrmprincipal::setupCardList() {
    // Extras and Noturnas are shown through the mask "##:##:##", which for the stored
    // "hh:mm:ss" totals is the text itself; a total of 100 hours or more does not fit the mask
    // and is shown as stored rather than cut into a wrong time.
    dsFicha2 = std::make_unique<QueryGridLink>(
        qryFicha2,
        std::vector<QueryGridLink::Column>{
            {"CONTROLE", QStringLiteral("N.º"), 30},
            {"NOME", QStringLiteral("Nome do Funcionário"), 165},
            {"MES", QStringLiteral("Mês de Calculo"), 94},
            {"T_HDIURNA", QStringLiteral("Trabalhadas"), 76},
            {"T_EXTRA", QStringLiteral("Extras"), 70},
            {"T_HNOTURNA", QStringLiteral("Noturnas"), 71},
            {"H_MENOR", QStringLiteral("a Menor"), 73},
        },
        ui->DBGrid1);
    wire(ui->btnzerar, &Tfrmprincipal::btnzerarClick);
    wire(ui->btnexcluir, &Tfrmprincipal::btnexcluirClick);
    setupCardListMenu();
    qryFicha2.BeforeOpen = [this] { cardListAboutToBeRead(); };
}

// The card the list shows as current, as it shows it; nothing when the list has no row.
std::optional<data::ListedCard> Tfrmprincipal::currentListedCard() const {
    if (!qryFicha2.Active() || qryFicha2.RecNo() < 0) {
        return std::nullopt;
    }
    return data::listedCardAt(qryFicha2, qryFicha2.RecNo());
}

// Only the card the operator was shown goes: a card deleted, changed or stored again under its
// number by another copy of the program since the list was read is left as it is.
void Tfrmprincipal::btnexcluirClick() {
    const std::optional<data::ListedCard> listed = currentListedCard();
    const QString nome = QString::fromStdString(qryFicha2.FieldByName("NOME").AsString());
    platform_.dialogs.ShowMessage(
        QStringLiteral("Você está prestes a excluir o funcionário(a):\r") + nome);
    if (!platform_.dialogs.Ask(QStringLiteral("Confirma Exclusão"), QStringLiteral("Confirme"))) {
        return;
    }
    BusyCursor cursor;
    try {
        if (listed && !cards().DeleteAsListed(*listed, localNow())) {
            qryFicha2.Close();
            qryFicha2.Open();
            cursor.Restore();
            showCardNoLongerListed(*listed, nome);
            return;
        }
        platform_.sound.Play(QStringLiteral("Tiro.wav"));
        qryFicha2.Close();
        qryFicha2.Open();
    } catch (const std::exception& e) {
        cursor.Restore();
        reportFailure("CL234EF", QStringLiteral("Erro ao excluir funcionário."), e);
        explainUnwritableFiles();
    }
}

void Tfrmprincipal::showCardNoLongerListed(const data::ListedCard& card, const QString& nome) {
    QString which = QStringLiteral("O cartão");
    if (card.controle > 0) {
        which += QStringLiteral(" N.º ") + QString::number(card.controle);
    }
    if (!nome.isEmpty()) {
        which += QStringLiteral(" de ") + nome;
    }
    platform_.dialogs.ShowMessage(
        which + QStringLiteral(" já não está gravado como aparece na lista: outra "
                               "cópia do sistema o alterou ou excluiu. Nada foi "
                               "excluído; a lista foi atualizada."));
}

// The cards cleared are those the list showed when the operator answered Yes; a card stored or
// changed by another copy of the program after that stays, and the operator is told how many.
void Tfrmprincipal::btnzerarClick() {
    if (!platform_.dialogs.Ask(QStringLiteral("Deseja realmente zerar os arquivos de funcionários"),
                               QStringLiteral("Continuar..."))) {
        return;
    }
    BusyCursor cursor;
    if (qryFicha.Pending()) {
        cursor.Restore();
        platform_.dialogs.ShowMessage(QStringLiteral("Finalize os calculos primeiro."));
        // A disabled button cannot take the focus; the focus then stays where it is.
        ui->btnFinalC->setFocus();
        return;
    }
    try {
        const data::ClearResult cleared = cards().ClearAsListed(
            [this] { return data::listedCards(qryFicha2); }, localNow(),
            [this] { platform_.sound.Play(QStringLiteral("Explosao.wav")); });
        showClearing(cleared, cursor);
    } catch (const std::exception& e) {
        cursor.Restore();
        reportFailure("CL446Z", QStringLiteral("Erro ao tentar zerar todos os funcionários."), e);
        explainUnwritableFiles();
    }
}

// After a clearing: both card lists read again, and the cards stored
// meanwhile that it kept are told.
void Tfrmprincipal::showClearing(const data::ClearResult& cleared, BusyCursor& cursor) {
    qryFicha.Close();
    qryFicha2.Close();
    qryFicha.Open();
    qryFicha2.Open();
    if (cleared.kept > 0) {
        cursor.Restore();
        showCardsKept(cleared.kept);
    }
}

void Tfrmprincipal::showCardsKept(int kept) {
    platform_.dialogs.ShowMessage(
        kept == 1
            ? QStringLiteral("1 cartão não foi excluído: outra cópia do sistema o gravou ou "
                             "alterou depois que a lista foi mostrada. A lista foi atualizada.")
            : QStringLiteral("%1 cartões não foram excluídos: outra cópia do sistema os gravou "
                             "ou alterou depois que a lista foi mostrada. A lista foi "
                             "atualizada.")
                  .arg(kept));
}
