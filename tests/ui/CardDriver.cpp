// Drives the real main window, offscreen, in a process of its own: starts as the program does
// (the alias pointed at Dados/ in the given program folder), then opens, fills and finalizes the
// cards of cardplan::plan one after the other through the controls, with the operator's answers
// faked. The tests kill it at chosen moments, or run two at once on one data folder.
//
//   dalvek-card-driver <program folder> <copy name> <cards> [--wait] [--dias N] [--continuar]
//                      [--esperar-final] [--remover N] [--corrigir N]
//
// --dias gives every card N days; --continuar answers Yes when the start offers a card left
// unfinished (else No), and goes on with that card from its next planned day; --esperar-final
// reads one line before each finalize (a test that kills it while days are saved); --remover,
// once its cards are stored, takes N steps among deleting a card of the list ("Excluir
// Funcionário"), clearing every card ("Zerar Funcionários") and bringing deleted cards back (one
// card, or a whole batch, from "Cartões excluídos..."), each drawn from the copy's name;
// --corrigir, once its cards are stored, corrects the first N of them in turn ("Corrigir
// cartão...", F2 on the list) as cardplan::corrected has it.
// It tells what it does on its standard output, one line each, written before the step:
//   ready                              the window is shown (with --wait it then reads one line)
//   continued <i> <day>...             the card i left unfinished goes on, with these days saved
//   discarded                          a card left unfinished was offered and declined
//   saved <i> <day>                    day <day> of card i has been saved (after the click)
//   finalizing <i> <number>            card i, pending under that number, is being finalized
//   stored <i> <number> <pending>      card i is stored under <number> (pending under <pending>)
//   box <text>                         a box the window showed (\r written as \\r)
//   removing <k> <step>                step k of --remover (excluir, zerar, restaurar) begins
//   told <text>                        a box of a step that the step itself shows
//   removed <k> <step>                 step k has ended
//   correcting <i> <number>            card i, stored under that number, is being corrected
//                                      (the correction's finalize begins)
//   corrected <i> <number>             its correction is stored
//   done                               every card is stored (and every step taken)
// and ends with 0 when every card was stored, 1 otherwise.
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "tests/ui/CardPlan.h"
#include "tests/ui/CardSteps.h"
#include "ui/DeletedCardsDialog.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

const QString kLeftUnfinished = QStringLiteral("Cartão não finalizado");

// Reports every box shown since the last call but the confirmed short-day question and the
// offer of a card left unfinished.
int reportBoxes(testsupport::FakeDialogs& dialogs) {
    int reported = 0;
    for (const testsupport::Box& box : dialogs.shown) {
        if (box.kind == testsupport::Box::Question &&
            (box.title == QStringLiteral("Atenção..") || box.title == kLeftUnfinished)) {
            continue;
        }
        QString text = box.text;
        text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        say("box " + text.toStdString());
        ++reported;
    }
    dialogs.Clear();
    return reported;
}

// The number under which the card named `nome` is stored, as the card list shows it.
std::int64_t storedNumber(Tfrmprincipal& window, const std::string& nome) {
    data::Query& list = window.qryFicha2;
    const int nomeField = list.FieldIndex("NOME");
    const int controleField = list.FieldIndex("CONTROLE");
    for (int row = list.RecordCount() - 1; row >= 0; --row) {
        const data::Value v = list.ValueAt(row, nomeField);
        if (const auto* s = std::get_if<std::string>(&v); s != nullptr && *s == nome) {
            const data::Value c = list.ValueAt(row, controleField);
            return std::get<std::int64_t>(c);
        }
    }
    return -1;
}

// The days saved into the pending card, as its row holds them.
std::vector<int> pendingDays(Tfrmprincipal& window) {
    std::vector<int> days;
    for (int d = 1; d <= 31; ++d) {
        if (!window.qryFicha.FieldByName("DIA" + std::to_string(d)).IsNull()) {
            days.push_back(d);
        }
    }
    return days;
}

// The boxes a removal step shows as it goes: its questions and what it tells.
void reportTold(testsupport::FakeDialogs& dialogs) {
    for (const testsupport::Box& box : dialogs.shown) {
        QString text = box.text;
        text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        say("told " + text.toStdString());
    }
    dialogs.Clear();
}

enum class Step { Delete, Clear, BringBack };
const char* stepName(Step step) {
    return step == Step::Delete ? "excluir" : step == Step::Clear ? "zerar" : "restaurar";
}

// The removal steps of a copy: mostly deletes and bringing back, a clearing now and then.
std::vector<std::pair<Step, std::uint32_t>> removalSteps(const std::string& copy, int count) {
    std::uint32_t h = 2166136261U;
    for (unsigned char c : copy) {
        h = (h ^ c) * 16777619U;
    }
    std::vector<std::pair<Step, std::uint32_t>> steps;
    for (int k = 0; k < count; ++k) {
        h = cardplan::mix(h + 0x9e3779b9U);
        const std::uint32_t kind = h % 8;
        steps.push_back({kind < 3   ? Step::Delete
                         : kind < 7 ? Step::BringBack
                                    : Step::Clear,
                         h >> 4});
    }
    return steps;
}

// One removal step through the controls, the operator answering Yes.
void removeStep(Tfrmprincipal& window, testsupport::FakeDialogs& dialogs, Step step,
                std::uint32_t draw) {
    Ui::Tfrmprincipal& ui = *window.Form();
    if (step == Step::Delete) {
        const int rows = ui.DBGrid1->model()->rowCount();
        if (rows > 0) {
            ui.DBGrid1->setCurrentIndex(
                ui.DBGrid1->model()->index(static_cast<int>(draw % rows), 1));
        }
        dialogs.AnswerNext(true);
        cardsteps::click(ui.btnexcluir);
        return;
    }
    if (step == Step::Clear) {
        dialogs.AnswerNext(true);
        cardsteps::click(ui.btnzerar);
        return;
    }
    auto* menu = ui.DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
    menu->actions().last()->trigger();
    QApplication::processEvents();
    // Closed, it goes at the next turn of the events.
    const QPointer<TfrmExcluidos> dialog =
        window.findChild<TfrmExcluidos*>(QStringLiteral("frmExcluidos"));
    if (dialog == nullptr || !dialog->isVisible()) {
        return;  // none to bring back: told so
    }
    auto* list = dialog->findChild<QTableView*>(QStringLiteral("grdExcluidos"));
    if (draw % 2 == 0) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnLote"))->click();
    } else {
        for (std::uint32_t down = (draw >> 1) % 4; down > 0; --down) {
            QTest::keyClick(list, Qt::Key_Down);
        }
        QTest::keyClick(list, Qt::Key_Space);
    }
    dialog->findChild<QPushButton*>(QStringLiteral("btnRestaurar"))->click();
    QApplication::processEvents();
    if (dialog && dialog->isVisible()) {
        dialog->reject();  // nothing came back: another copy was first
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens card `nome` of the list for correction (F2 on its row) and saves the day its
// correction changes or adds. False when the card could not be opened.
bool openCorrection(Tfrmprincipal& window, testsupport::FakeDialogs& dialogs,
                    const std::string& nome, const cardplan::Card& fixed) {
    Ui::Tfrmprincipal& ui = *window.Form();
    const std::int64_t number = storedNumber(window, nome);
    data::Query& list = window.qryFicha2;
    const int controleField = list.FieldIndex("CONTROLE");
    for (int row = 0; row < list.RecordCount(); ++row) {
        const data::Value c = list.ValueAt(row, controleField);
        if (std::get_if<std::int64_t>(&c) != nullptr && std::get<std::int64_t>(c) == number) {
            ui.DBGrid1->setCurrentIndex(ui.DBGrid1->model()->index(row, 1));
        }
    }
    ui.DBGrid1->setFocus();
    QTest::keyClick(ui.DBGrid1, Qt::Key_F2);
    QApplication::processEvents();
    if (window.qryFicha.State() != data::DataSetState::Insert) {
        return false;
    }
    const cardplan::PlannedDay& day = fixed.days.back();
    const cardplan::DayKind& k = cardplan::kKinds[day.kind];
    cardsteps::saveDay(window, dialogs, {day.dia, k.diaria, k.e1p, k.s1p, k.e2p, k.s2p}, false);
    return true;
}

bool offered(const testsupport::FakeDialogs& dialogs) {
    return std::any_of(dialogs.shown.begin(), dialogs.shown.end(), [](const testsupport::Box& b) {
        return b.kind == testsupport::Box::Question && b.title == kLeftUnfinished;
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "uso: %s <pasta do programa> <cópia> <fichas> [--wait] [--dias N] "
                     "[--continuar] [--esperar-final] [--remover N] [--corrigir N]\n",
                     argv[0]);
        return 2;
    }
    const std::string programFolder = argv[1];
    const std::string copy = argv[2];
    const int cards = std::atoi(argv[3]);
    bool wait = false;
    bool continueCard = false;
    bool waitBeforeFinal = false;
    int dayCount = 0;
    int removals = 0;
    int corrections = 0;
    for (int a = 4; a < argc; ++a) {
        const std::string option = argv[a];
        wait = wait || option == "--wait";
        continueCard = continueCard || option == "--continuar";
        waitBeforeFinal = waitBeforeFinal || option == "--esperar-final";
        if (option == "--dias" && a + 1 < argc) {
            dayCount = std::atoi(argv[++a]);
        } else if (option == "--remover" && a + 1 < argc) {
            removals = std::atoi(argv[++a]);
        } else if (option == "--corrigir" && a + 1 < argc) {
            corrections = std::atoi(argv[++a]);
        }
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testsupport::FakePlatform fakes;
    platform::Platform services = fakes.Get();
    Tfrmprincipal* window = startup::createMainWindow(services, programFolder);
    if (window == nullptr) {
        reportBoxes(fakes.dialogs);
        return 1;
    }
    fakes.dialogs.AnswerNext(continueCard);  // to the offer of a card left unfinished, if any
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) {
        say("box the window never became active");
        return 1;
    }
    QApplication::processEvents();
    fakes.dialogs.answers.clear();
    Ui::Tfrmprincipal& ui = *window->Form();

    // A card left unfinished and continued: which planned card it is, and its saved days.
    int first = 0;
    std::vector<int> restored;
    if (offered(fakes.dialogs)) {
        if (window->qryFicha.State() == data::DataSetState::Insert) {
            const std::string nome = window->qryFicha.FieldByName("NOME").AsString();
            while (first < cards && cardplan::plan(copy, first, dayCount).nome != nome) {
                ++first;
            }
            restored = pendingDays(*window);
            std::string line = "continued " + std::to_string(first);
            for (int d : restored) {
                line += " " + std::to_string(d);
            }
            say(line);
        } else {
            say("discarded");
        }
    }
    if (reportBoxes(fakes.dialogs) > 0) {
        return 1;
    }
    say("ready");
    if (wait) {
        std::string go;
        std::getline(std::cin, go);
    }

    if (restored.empty()) {
        cardsteps::click(ui.btnec);
    }
    int unstored = 0;
    for (int i = first; i < cards; ++i) {
        const cardplan::Card card = cardplan::plan(copy, i, dayCount);
        bool firstDay = true;
        std::size_t next = 0;
        if (i == first && !restored.empty()) {
            // The planned days up to the last one restored are in the card already.
            while (next < card.days.size() && card.days[next].dia <= restored.back()) {
                ++next;
            }
            firstDay = false;
        } else {
            cardsteps::openCard(*window, QString::fromStdString(card.nome), card.month);
        }
        for (; next < card.days.size(); ++next) {
            const cardplan::PlannedDay& day = card.days[next];
            const cardplan::DayKind& k = cardplan::kKinds[day.kind];
            cardsteps::saveDay(*window, fakes.dialogs,
                               {day.dia, k.diaria, k.e1p, k.s1p, k.e2p, k.s2p}, firstDay);
            firstDay = false;
            if (reportBoxes(fakes.dialogs) == 0) {
                say("saved " + std::to_string(i) + " " + std::to_string(day.dia));
            }
        }
        reportBoxes(fakes.dialogs);
        if (waitBeforeFinal) {
            std::string go;
            std::getline(std::cin, go);
        }
        const std::int64_t pending = window->qryFicha.FieldByName("CONTROLE").AsInteger();
        say("finalizing " + std::to_string(i) + " " + std::to_string(pending));
        cardsteps::click(ui.btnFinalC);
        // A refused finalize keeps the card pending: the operator presses the button again.
        for (int retry = 0; retry < 20 && window->qryFicha.State() == data::DataSetState::Insert;
             ++retry) {
            reportBoxes(fakes.dialogs);
            cardsteps::click(ui.btnFinalC);
        }
        reportBoxes(fakes.dialogs);
        if (window->qryFicha.State() == data::DataSetState::Insert) {
            ++unstored;
            cardsteps::click(ui.btnCancelC);
            continue;
        }
        say("stored " + std::to_string(i) + " " + std::to_string(storedNumber(*window, card.nome)) +
            " " + std::to_string(pending));
    }
    for (int i = 0; i < corrections && i < cards; ++i) {
        reportBoxes(fakes.dialogs);
        const cardplan::Card card = cardplan::plan(copy, i, dayCount);
        if (!openCorrection(*window, fakes.dialogs, card.nome, cardplan::corrected(card, i))) {
            reportBoxes(fakes.dialogs);
            ++unstored;
            continue;
        }
        reportBoxes(fakes.dialogs);
        const std::int64_t number = window->qryFicha.FieldByName("CONTROLE").AsInteger();
        say("correcting " + std::to_string(i) + " " + std::to_string(number));
        cardsteps::click(ui.btnFinalC);
        // A lock that outlasted the wait keeps the correction pending: pressed again.
        for (int retry = 0; retry < 20 && window->qryFicha.State() == data::DataSetState::Insert;
             ++retry) {
            reportBoxes(fakes.dialogs);
            cardsteps::click(ui.btnFinalC);
        }
        reportBoxes(fakes.dialogs);
        if (window->qryFicha.State() == data::DataSetState::Insert) {
            ++unstored;
            cardsteps::click(ui.btnCancelC);
            continue;
        }
        say("corrected " + std::to_string(i) + " " + std::to_string(number));
    }
    int k = 0;
    for (const auto& [step, draw] : removalSteps(copy, removals)) {
        reportBoxes(fakes.dialogs);
        say("removing " + std::to_string(k) + " " + stepName(step));
        removeStep(*window, fakes.dialogs, step, draw);
        reportTold(fakes.dialogs);
        say("removed " + std::to_string(k) + " " + stepName(step));
        ++k;
    }
    if (unstored == 0) {
        say("done");
    }
    window->close();
    delete window;
    return unstored == 0 ? 0 : 1;
}
