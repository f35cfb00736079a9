// The company information page: viewing and editing the one row of Info.
#include "ui/Uprincipal.h"
#include "ui/QueryEditLink.h"
#include "ui_Uprincipal.h"
#include "widgets/PlainTextValidator.h"

void Tfrmprincipal::setupInfoPage() {
    wire(ui->btnAlterar, &Tfrmprincipal::btnAlterarClick);
    wire(ui->btnSalvar, &Tfrmprincipal::btnSalvarClick);
    wire(ui->btnCancelar, &Tfrmprincipal::btnCancelarClick);

    dsinfo = std::make_unique<QueryEditLink>(qryInfo);
    dsinfo->Bind(ui->edtnomeemp, "Nome_Empresa");
    dsinfo->Bind(ui->edtpn1, "P_Noturno1");
    dsinfo->Bind(ui->edtpn2, "P_Noturno2");
    dsinfo->OnFailure([this](const std::exception& e) { ShowFailure(e); });
    // The success message hangs on the query's AfterPost; btnSalvarClick itself announces nothing
    // when it succeeds.
    qryInfo.AfterPost = [this] { qryInfoAfterPost(); };
    // The company name keeps pasted control characters out of the table.
    ui->edtnomeemp->setValidator(new PlainTextValidator(ui->edtnomeemp));
}

// Keeps the page in one of two states: fields, save and cancel enabled together, or only the
// button that starts editing.
void Tfrmprincipal::setInfoLook(bool editing) {
    ui->Panel3->setEnabled(editing);
    ui->btnSalvar->setEnabled(editing);
    ui->btnCancelar->setEnabled(editing);
    ui->btnAlterar->setEnabled(!editing);
}

void Tfrmprincipal::tbsinfoShow() {
    applyTopButtons(false, true, true);
    qryInfo.Open();
    setInfoLook(false);
    // Must follow setInfoLook, since a disabled button can't take the focus.
    ui->btnAlterar->setFocus();
}

void Tfrmprincipal::btnAlterarClick() {
    try {
        qryInfo.Edit();  // on an empty table this starts the company row
        setInfoLook(true);
        ui->edtnomeemp->setFocus();
    } catch (const std::exception& e) {
        reportFailure("CL001I", QStringLiteral("Erro ao tentar alterar os dados."), e);
    }
}

void Tfrmprincipal::btnSalvarClick() {
    // Checked before anything goes into the row, so a refusal leaves the page in editing.
    if (ui->edtnomeemp->text().isEmpty()) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("O campo \"Nome da Empresa\" não pode ficar vazio."));
        ui->edtnomeemp->setFocus();
        return;
    }
    try {
        // The typed texts must reach the row before Post writes it. If either step throws,
        // setInfoLook is skipped and the fields stay open for another try.
        dsinfo->UpdateRecord();
        qryInfo.Post();
        setInfoLook(false);
    } catch (const std::exception& e) {
        reportFailure("CL002I", QStringLiteral("Erro ao gravar os dados."), e);
        explainUnwritableFiles();
        return;
    }
    // Outside the try, so a failure to change pages isn't reported as a failed save.
    showPage(ui->tbsCalculo);
}

void Tfrmprincipal::btnCancelarClick() {
    try {
        qryInfo.Cancel();
        qryInfo.Open();
        // Reached only when both query steps succeed; otherwise the page keeps its editing look.
        setInfoLook(false);
        ui->btnAlterar->setFocus();
    } catch (const std::exception& e) {
        reportFailure("CL003I", QStringLiteral("Erro tentar cancelar."), e);
    }
}

void Tfrmprincipal::qryInfoAfterPost() {
    platform_.dialogs.ShowMessage(QStringLiteral("Informações alteradas com sucesso."));
}
