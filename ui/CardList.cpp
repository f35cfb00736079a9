// The card list: deleting the current card, and clearing every card.
#include "app/Uprincipal.h"
#include "ui/BusyCursor.h"
#include "ui_Uprincipal.h"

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
