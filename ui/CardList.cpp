// The card list: the grid of the stored cards, deleting the current card, clearing every card,
// and bringing deleted cards back.
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "base/Settings.h"
#include "ui/Uprincipal.h"
#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "ui/DeletedCardsDialog.h"
#include "ui/QueryGridLink.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"

namespace {

// The row of a list in number order that holds the card numbered `controle`, or the row where
// it would be; found by halves, reading few rows.
int rowOfNumber(const data::Query& list, int field, std::int64_t controle) {
    int low = 0;
    int high = list.RecordCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const data::Value value = list.ValueAt(middle, field);
        const auto* number = std::get_if<std::int64_t>(&value);
        if (number != nullptr && *number < controle) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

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

// The list follows the office's other PCs: when another copy of the program has stored,
// corrected or deleted a card since the list was read, the list is read again. Called at the
// clock's tick, never while a handler or one of its boxes is under way (a deletion's question
// names the card it deletes).
void Tfrmprincipal::followStoredCards() {
    if (closed_ || !isVisible() || !qryFicha2.Active()) {
        return;
    }
    bool changed = false;
    try {
        changed = cards().CardsChangedSinceTheList();
    } catch (const std::exception&) {
        return;  // no store to ask: the next handler that needs it says why
    }
    if (changed) {
        readCardListAgain();
    }
}

// The list read again, the card that was current still current (or, when it is gone, the card
// after it), and the rows in view where they were.
void Tfrmprincipal::readCardListAgain() {
    const int field = qryFicha2.FieldIndex("CONTROLE");
    const int position = qryFicha2.RecNo();
    std::optional<std::int64_t> current;
    if (position >= 0 && field >= 0) {
        const data::Value value = qryFicha2.ValueAt(position, field);
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            current = *number;
        }
    }
    QScrollBar* rows = ui->DBGrid1->verticalScrollBar();
    QScrollBar* columns = ui->DBGrid1->horizontalScrollBar();
    const int top = rows->value();
    const int left = columns->value();
    qryFicha2.DisableControls();
    try {
        qryFicha2.Close();
        qryFicha2.Open();
        const int count = qryFicha2.RecordCount();
        if (count > 0) {
            int row = current ? rowOfNumber(qryFicha2, field, *current) : position;
            qryFicha2.MoveTo(std::clamp(row, 0, count - 1));
        }
    } catch (const std::exception& e) {
        qryFicha2.EnableControls();
        // Said once, not at every tick: the list stays closed until a handler opens it again.
        const std::string reason = data::operatorMessage(e);
        std::fprintf(stderr, "Sistema Dalvek: a lista de cartões não pôde ser atualizada: %s\n",
                     QString::fromStdString(reason).simplified().toUtf8().constData());
        ShowStatusMessage(QStringLiteral("A lista de cartões não pôde ser atualizada: ") +
                          QString::fromStdString(reason).simplified());
        return;
    }
    qryFicha2.EnableControls();
    rows->setValue(top);
    columns->setValue(left);
    if (const QModelIndex shown = ui->DBGrid1->currentIndex(); shown.isValid()) {
        ui->DBGrid1->scrollTo(shown);  // only when the rows in view no longer hold it
    }
}

// The card numbered `controle` current in the list, or, when it is not there, the card after it.
void Tfrmprincipal::moveCardListTo(std::int64_t controle) {
    const int count = qryFicha2.RecordCount();
    const int field = qryFicha2.FieldIndex("CONTROLE");
    if (count > 0 && field >= 0) {
        qryFicha2.MoveTo(std::clamp(rowOfNumber(qryFicha2, field, controle), 0, count - 1));
    }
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
    // The card being corrected stays until its correction is finalized or cancelled.
    if (correction_ && listed && listed->controle == correction_->opened.controle) {
        platform_.dialogs.ShowMessage(cardNamed(listed->controle, nome) +
                                      QStringLiteral(" está em correção: finalize ou cancele os "
                                                     "calculos primeiro."));
        return;
    }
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

// ---- the deleted cards --------------------------------------------------------------------

namespace {

QString cardOf(const data::BroughtBack& card) {
    return QStringLiteral("O cartão de %1, %2,")
        .arg(QString::fromStdString(card.nome), QString::fromStdString(card.mes));
}

// One line for each card brought back, with its number, as many as a box can show.
QString broughtBackMessage(const data::BringBackResult& result) {
    QStringList lines;
    std::int64_t renumberedTold = 0;
    std::int64_t told = 0;
    for (const data::BroughtBack& card : result.told) {
        if (card.to == 0) {
            continue;
        }
        ++told;
        if (card.to == card.from) {
            lines << cardOf(card) + QStringLiteral(" voltou com o N.º %1.").arg(card.to);
        } else {
            ++renumberedTold;
            lines << cardOf(card) + QStringLiteral(
                                        " voltou com o N.º %1: o N.º %2 já era de "
                                        "outro cartão.")
                                        .arg(card.to)
                                        .arg(card.from);
        }
    }
    const std::int64_t rest = result.brought - told;
    if (rest > 0) {
        lines << (result.renumbered == renumberedTold
                      ? QStringLiteral("Os outros %1 cartões voltaram com os números que tinham.")
                            .arg(rest)
                      : QStringLiteral("Mais %1 cartões voltaram, %2 deles com números novos: a "
                                       "lista mostra todos.")
                            .arg(rest)
                            .arg(result.renumbered - renumberedTold));
    }
    if (result.brought == 0 && result.absent == 0) {
        lines << QStringLiteral(
            "Os cartões marcados já não estavam entre os excluídos: outra "
            "cópia do sistema os restaurou ou o prazo deles acabou.");
    }
    if (result.absent > 0) {
        lines << (result.absent == 1
                      ? QStringLiteral("1 cartão já não estava entre os excluídos: outra cópia do "
                                       "sistema o restaurou ou o prazo dele acabou.")
                      : QStringLiteral("%1 cartões já não estavam entre os excluídos: outra cópia "
                                       "do sistema os restaurou ou o prazo deles acabou.")
                            .arg(result.absent));
    }
    return lines.join(QLatin1Char('\r'));
}

}  // namespace

// The list of the deleted cards still kept, over the window; an empty one is only told.
void Tfrmprincipal::showDeletedCards() {
    auto* dialog =
        new TfrmExcluidos([this]() -> data::CardStore& { return cards(); }, localNow(),
                          settings::DiasExcluidosMantidos,
                          [this](const std::vector<data::BringBackChoice>& chosen) {
                              bool brought = false;
                              Guarded([&] { brought = bringBackCards(chosen); });
                              return brought;
                          },
                          [this](const std::exception& e) {
                              platform_.dialogs.ShowMessage(
                                  QStringLiteral("Não foi possível ler os cartões excluídos.\r") +
                                  QString::fromStdString(data::operatorMessage(e)));
                          },
                          this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!dialog->HasCards()) {
        const bool told = dialog->ReadFailed();
        delete dialog;
        if (told) {
            return;
        }
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não há cartões excluídos nos últimos %1 dias.")
                .arg(settings::DiasExcluidosMantidos));
        return;
    }
    dialog->open();
}

// The chosen cards back among the stored ones, in one write; the card list read again, then
// each card's number told. Returns false when nothing was brought back.
bool Tfrmprincipal::bringBackCards(const std::vector<data::BringBackChoice>& chosen) {
    BusyCursor cursor;
    data::BringBackResult result;
    try {
        result = cards().BringBack(chosen);
    } catch (const std::exception& e) {
        cursor.Restore();
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível restaurar os cartões: nada foi restaurado.\r") +
            QString::fromStdString(data::operatorMessage(e)));
        explainUnwritableFiles();
        return false;
    }
    qryFicha2.Close();
    qryFicha2.Open();
    cursor.Restore();
    platform_.dialogs.ShowMessage(broughtBackMessage(result));
    return result.brought > 0;
}
