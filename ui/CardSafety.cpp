// What keeps the operator's work safe: the card store that holds the cards (and keeps what a
// deletion removes), the daily look at the database, the removal of the deleted cards whose
// days are over, the files beside the database that stop a
// write, and the draft of the pending card, which a later start offers to continue when the
// program ended before the card did.
#include <QMetaObject>
#include <chrono>

#include "base/Settings.h"
#include "ui/Uprincipal.h"
#include "data/cards/CardStore.h"
#include "data/cards/DraftStore.h"
#include "data/EngineError.h"
#include "data/OperatorMessage.h"
#include "data/Session.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

const QString kDraftTitle = QStringLiteral("Cartão não finalizado");

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString draftQuestion(const calc::CardDraft& draft) {
    const auto days = static_cast<int>(draft.days.size());
    if (draft.correction) {
        return QStringLiteral(
                   "Foi encontrada uma correção não finalizada do cartão N.º %1 de %2, %3, com "
                   "%4 %5.\r"
                   "Deseja continuar essa correção?")
            .arg(QString::number(draft.controle), text(draft.nome), text(draft.mes),
                 QString::number(days),
                 days == 1 ? QStringLiteral("dia salvo") : QStringLiteral("dias salvos"));
    }
    return QStringLiteral(
               "Foi encontrado um cartão não finalizado de %1, %2, com %3 %4.\r"
               "Deseja continuar esse cartão?")
        .arg(text(draft.nome), text(draft.mes), QString::number(days),
             days == 1 ? QStringLiteral("dia salvo") : QStringLiteral("dias salvos"));
}

std::string dayColumn(const char* prefix, int day) {
    return prefix + std::to_string(day);
}

}  // namespace

fs::path Tfrmprincipal::databaseFile() const {
    return session_.DatabaseFile(data::kAliasHoras);
}

// The store of the cards the alias stands for, made again when the session reaches another
// database.
data::CardStore& Tfrmprincipal::cards() {
    const std::shared_ptr<data::Database> database = session_.Connect(data::kAliasHoras);
    if (!cards_ || cardsDatabase_.lock() != database) {
        cards_ = data::openCardStore(session_, data::kAliasHoras, settings::CopiasMantidas);
        cardsDatabase_ = database;
    }
    return *cards_;
}

// The machine's local time by the window's clock, to the second.
local_seconds Tfrmprincipal::localNow() const {
    const QDateTime time = platform_.clock.Now();
    const QDate d = time.date();
    const QTime t = time.time();
    const year_month_day day{year{d.year()}, month{static_cast<unsigned>(d.month())},
                             std::chrono::day{static_cast<unsigned>(d.day())}};
    return local_days{day} + hours{t.hour()} + minutes{t.minute()} + seconds{t.second()};
}

// Taken just before the card list reads its rows, so that anything written afterwards, by
// another copy of the program or through another query, is seen as a change.
void Tfrmprincipal::cardListAboutToBeRead() {
    try {
        cards().ListAboutToBeRead();
    } catch (const std::exception&) {
        // The list's own opening reports what is wrong.
    }
}

// ---- the daily check -------------------------------------------------------------------

// The purge follows the daily check, so the two never read and write the disk at once.
void Tfrmprincipal::startDailyCheck() {
    if (!dailyCheckArmed_) {
        startPurge();
        return;
    }
    dailyCheckArmed_ = false;
    dailyCheckRunning_ =
        cards().StartDailyCheck(localNow(), [this](const data::DailyCheck::Outcome& o) {
            // On the check's thread: its outcome is told on the window's own.
            QMetaObject::invokeMethod(
                this, [this, o] { Guarded([this, &o] { dailyCheckEnded(o); }); },
                Qt::QueuedConnection);
        });
    if (!dailyCheckRunning_) {
        startPurge();
    }
}

void Tfrmprincipal::dailyCheckEnded(const data::DailyCheck::Outcome& outcome) {
    dailyCheckRunning_ = false;
    if (closed_ || outcome.stopped) {
        return;
    }
    if (!outcome.damage) {
        startPurge();
    }
    if (outcome.damage) {
        platform_.dialogs.ShowFailure(text(cards().DamagedDatabaseMessage(*outcome.damage)));
    } else if (!outcome.backupFailure.empty()) {
        platform_.dialogs.ShowMessage(
            QString::fromUtf8(outcome.backupFailure) +
            QStringLiteral("\rO sistema continua funcionando; a cópia do dia será feita na "
                           "próxima vez que ele for aberto."));
    }
}

void Tfrmprincipal::stopDailyCheck() noexcept {
    if (cards_) {
        cards_->StopDailyCheck();
    }
}

// ---- the deleted cards whose days are over -------------------------------------------------

// Once a start: it tells nothing; what it could not remove waits for the next start.
void Tfrmprincipal::startPurge() {
    if (!purgeArmed_ || closed_) {
        return;
    }
    purgeArmed_ = false;
    purgeRunning_ = cards().StartPurge(
        localNow(), settings::DiasExcluidosMantidos, [this](const data::PurgeOutcome&) {
            QMetaObject::invokeMethod(
                this, [this] { purgeRunning_ = false; }, Qt::QueuedConnection);
        });
}

void Tfrmprincipal::stopPurge() noexcept {
    if (cards_) {
        cards_->StopPurge();
    }
    purgeRunning_ = false;
}

// After a write's own messages: when the database could be written but a file that the engine
// keeps beside it cannot, says which and what to do.
void Tfrmprincipal::explainUnwritableFiles() {
    try {
        const std::string message = cards().UnwritableFilesMessage();
        if (!message.empty()) {
            platform_.dialogs.ShowMessage(text(message));
        }
    } catch (const std::exception&) {
        // No database to name: the write's own message said enough.
    }
}

// ---- drafts of the pending card ---------------------------------------------------------

data::DraftStore& Tfrmprincipal::drafts() {
    if (!drafts_) {
        drafts_ = std::make_unique<data::DraftStore>(databaseFile());
    }
    return *drafts_;
}

// The pending card as the page stands after a save: the row's number, name, month and saved
// days, the texts of the fields, and the working state.
calc::CardDraft Tfrmprincipal::pendingCardDraft() {
    calc::CardDraft draft;
    draft.database = databaseFile().string();
    draft.controle = qryFicha.FieldByName("CONTROLE").AsInteger();
    draft.nome = qryFicha.FieldByName("NOME").AsString();
    draft.mes = qryFicha.FieldByName("MES").AsString();
    for (int d = 1; d <= calc::DayArray::kDays; ++d) {
        if (!qryFicha.FieldByName(dayColumn("DIA", d)).IsNull()) {
            draft.days.push_back({d, qryFicha.FieldByName(dayColumn("H_EXTRA", d)).AsTime(),
                                  qryFicha.FieldByName(dayColumn("H_NOTURNA", d)).AsTime()});
        }
    }
    const auto masked = [](const TimeEdit* e) { return e->MaskedText().toStdString(); };
    draft.texts = {masked(ui->edtdiaria),  masked(ui->edte1p),   masked(ui->edts1p),
                   masked(ui->edte2p),     masked(ui->edts2p),   masked(ui->edthtrab),
                   masked(ui->edtnoturna), masked(ui->edtextra), masked(ui->edthmenor)};
    draft.state = CalcState;
    if (correction_) {
        draft.correction =
            calc::DraftCorrection{correction_->opened.controle, correction_->opened.fingerprint,
                                  correction_->year, correction_->cpfPis};
    }
    return draft;
}

// Written after every save, so that a crash or a power loss loses no saved day; a failure is
// told, and the day stays saved in the card.
void Tfrmprincipal::saveDraft() {
    try {
        drafts().Save(pendingCardDraft());
    } catch (const std::exception& e) {
        platform_.dialogs.ShowMessage(
            QString::fromStdString(data::operatorMessage(e)) +
            QStringLiteral("\rO dia foi salvo no cartão, mas não poderá ser recuperado se o "
                           "sistema for interrompido antes de o cartão ser finalizado."));
    }
}

void Tfrmprincipal::discardDraft() {
    if (drafts_) {
        drafts_->Discard();
    }
}

// Whether the card a draft describes is stored already; a draft whose cards cannot be read now
// is offered as any other.
bool Tfrmprincipal::draftsCardStored(const calc::CardDraft& draft) {
    try {
        return cards().HoldsDraftsCard(draft);
    } catch (const std::exception& e) {
        logFailure("rascunho", data::operatorMessage(e));
        return false;
    }
}

// At start, each card that an earlier run left pending (newest first) is offered until one is
// continued; one the operator declines is deleted. Another copy starting at the same moment
// never gets the same one.
void Tfrmprincipal::offerDrafts() {
    if (!qryFicha.Active() || qryFicha.Pending()) {
        return;
    }
    data::DraftStore& store = drafts();
    for (const data::DraftStore::Found& found : store.Orphans()) {
        if (!found.draft) {
            store.SetAside(found.file);
            platform_.dialogs.ShowMessage(
                QStringLiteral("Um cartão não finalizado não pôde ser recuperado: %1\rO "
                               "rascunho foi guardado como %2.danificado.")
                    .arg(QString::fromUtf8(found.problem), text(found.file.string())));
            continue;
        }
        // A card stored just before the program ended, or whose draft could not be removed
        // then: its draft goes without a question, or it would be stored twice.
        if (draftsCardStored(*found.draft)) {
            store.Discard(found.file);
            continue;
        }
        if (!store.Claim(found.file)) {
            continue;  // another copy took it first
        }
        if (platform_.dialogs.Ask(draftQuestion(*found.draft), kDraftTitle)) {
            continueCard(*found.draft);
            return;
        }
        store.Discard();
    }
}

// The calculation page as it was after the draft's last save: the card pending with its number
// and its saved days, the fields and the working state as they were, and the buttons of a saved
// day. Nothing is written to the table before the card is finalized; a number taken meanwhile
// is dealt with then, as for any card.
void Tfrmprincipal::continueCard(const calc::CardDraft& draft) {
    showPage(ui->tbsCalculo);
    if (ui->pgctl->currentWidget() != ui->tbsCalculo) {
        return;  // the page could not be shown, and said so; the draft stays for the next start
    }
    try {
        qryFicha.Insert();
        qryFicha.FieldByName("CONTROLE").SetAsInteger(draft.controle);
        qryFicha.FieldByName("NOME").SetAsString(draft.nome);
        qryFicha.FieldByName("MES").SetAsString(draft.mes);
        for (const calc::DraftDay& day : draft.days) {
            qryFicha.FieldByName(dayColumn("DIA", day.day)).SetAsInteger(day.day);
            qryFicha.FieldByName(dayColumn("H_EXTRA", day.day)).SetAsTime(day.extra);
            qryFicha.FieldByName(dayColumn("H_NOTURNA", day.day)).SetAsTime(day.noturna);
        }
        if (draft.correction) {
            moveCardListTo(draft.controle);
        } else {
            qryFicha2.Last();
        }
    } catch (const std::exception& e) {
        qryFicha.Cancel();
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível continuar o cartão não finalizado: %1\rEle será "
                           "oferecido de novo na próxima vez que o sistema for aberto.")
                .arg(QString::fromStdString(data::operatorMessage(e))));
        return;
    }
    CalcState = draft.state;
    ui->edtnomefunc->setText(text(draft.nome));
    if (const int month = ui->cbxmes->findText(text(draft.mes)); month >= 0) {
        ui->cbxmes->setCurrentIndex(month);
    } else {
        ui->cbxmes->setEditText(text(draft.mes));
    }
    ui->edtdia->SetValue(CalcState.dia);
    const calc::DraftTexts& t = draft.texts;
    for (const auto& [field, value] :
         std::initializer_list<std::pair<TimeEdit*, const std::string&>>{
             {ui->edtdiaria, t.diaria},
             {ui->edte1p, t.e1p},
             {ui->edts1p, t.s1p},
             {ui->edte2p, t.e2p},
             {ui->edts2p, t.s2p},
             {ui->edthtrab, t.htrab},
             {ui->edtnoturna, t.noturna},
             {ui->edtextra, t.extra},
             {ui->edthmenor, t.hmenor}}) {
        field->setText(text(value));
    }
    if (draft.correction) {
        // Still the correction of the stored card it was opened from: the finalize replaces
        // that card only while it is stored as it was then.
        correction_ = Correction{{draft.correction->controle, draft.correction->fingerprint},
                                 draft.correction->year,
                                 draft.correction->cpfPis};
        showCorrection(true);
    }
    enableControls({ui->pndados, ui->Panel7, ui->gpbresultado, ui->btnCalcF, ui->btnSalvC}, false);
    enableControls({ui->btnecalc, ui->btnCalcD, ui->btnCancelC, ui->btnFinalC}, true);
    ui->btnCalcD->setFocus();
}
