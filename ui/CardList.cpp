// The card list: the grid of the stored cards, deleting the current card, and clearing every
// card.
#include "app/Uprincipal.h"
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
}

void Tfrmprincipal::btnexcluirClick() {
    platform_.dialogs.ShowMessage(
        QStringLiteral("Você está prestes a excluir o funcionário(a):\r") +
        QString::fromStdString(qryFicha2.FieldByName("NOME").AsString()));
    if (!platform_.dialogs.Ask(QStringLiteral("Confirma Exclusão"), QStringLiteral("Confirme"))) {
        return;
    }
    BusyCursor cursor;
    try {
        qryExcluir.Close();
        qryExcluir.ParamByName("controle").SetAsInteger(
            qryFicha2.FieldByName("CONTROLE").AsInteger());
        qryExcluir.ExecSQL();
        platform_.sound.Play(QStringLiteral("Tiro.wav"));
        qryFicha2.Close();
        qryFicha2.Open();
    } catch (const std::exception&) {
        cursor.Restore();
        platform_.dialogs.ShowMessage(
            codedMessage("CL234EF", QStringLiteral("Erro ao excluir funcionário.")));
    }
}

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
        platform_.sound.Play(QStringLiteral("Explosao.wav"));
        qryZerar.ExecSQL();
        qryFicha.Close();
        qryFicha2.Close();
        qryFicha.Open();
        qryFicha2.Open();
    } catch (const std::exception&) {
        cursor.Restore();
        platform_.dialogs.ShowMessage(
            codedMessage("CL446Z", QStringLiteral("Erro ao tentar zerar todos os funcionários.")));
    }
}
