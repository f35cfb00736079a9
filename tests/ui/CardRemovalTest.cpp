// Deleting a card and clearing every card through the window, with another copy of the program
// at work on the same data folder: what they remove is kept among the deleted cards, which
// "Cartões excluídos..." lists and brings back, from the keyboard alone, each card under its own
// number or the next free one, told to the operator; no backup of the file is taken for them. A
// delete from a list another copy made stale deletes nothing; a clearing keeps what another copy
// stored after the list was read, and says how many. At start the deleted cards past their days
// are removed beside the window.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "base/Settings.h"
#include "data/cards/Backups.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/ui/CardSteps.h"
#include "ui/DeletedCardsDialog.h"

namespace fs = std::filesystem;

namespace {

using testsupport::RawDatabase;

constexpr cardsteps::Day kDay{3, "08:00", "08:00", "12:00", "13:00", "17:30"};

const QString kAboutToDelete = QStringLiteral("Você está prestes a excluir o funcionário(a):\r");

// Another copy of the program on the same data folder: a window of its own, in a session of its
// own, on its calculation page.
class OtherCopy {
  public:
    explicit OtherCopy(const testsupport::TempDataFolder& folder)
        : session_(folder.AliasFile()), services_(fakes.Get()) {
        window = new Tfrmprincipal(services_, session_);
        window->show();
        QApplication::processEvents();
        cardsteps::click(window->Form()->btnec);
    }
    ~OtherCopy() {
        window->close();
        delete window.data();
        session_.Close();
    }

    // Deletes the card in row `row` of its list, answering Yes.
    void Delete(int row) {
        QTableView* grid = window->Form()->DBGrid1;
        grid->setCurrentIndex(grid->model()->index(row, 1));
        fakes.dialogs.AnswerNext(true);
        cardsteps::click(window->Form()->btnexcluir);
    }

    // Opens, fills and finalizes a card of one day.
    void Store(const QString& nome) {
        cardsteps::openCard(*window, nome, 4);
        cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
        cardsteps::click(window->Form()->btnFinalC);
    }

    testsupport::FakePlatform fakes;
    QPointer<Tfrmprincipal> window;

  private:
    data::Session session_;
    platform::Platform services_;
};

class CardRemoval : public testsupport::MainWindowTest {
  protected:
    void SetUp() override {
        for (const auto& [n, nome] : {std::pair{1, "Primeiro"}, {2, "Segundo"}, {3, "Terceiro"}}) {
            Db().InsertCard(n, nome, "Maio");
        }
        MainWindowTest::SetUp();
        Click(ui().btnec);
        fakes.dialogs.Clear();
        // The list stays as this copy read it, stale once the other copy writes, until a
        // handler reads it again: the clock, at whose tick the list follows the other copies,
        // is held.
        window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    }

    RawDatabase& Db() {
        if (!db_) {
            db_ = std::make_unique<RawDatabase>(folder->DatabaseFile());
        }
        return *db_;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const std::int64_t n : Db().Ints("SELECT CONTROLE FROM FICHA ORDER BY 1")) {
            names.push_back(
                std::to_string(n) + " " +
                Db().Text("SELECT NOME FROM FICHA WHERE CONTROLE = " + std::to_string(n))
                    .value_or("-"));
        }
        return names;
    }
    QStringList GridNames() const {
        QStringList names;
        const QAbstractItemModel* m = ui().DBGrid1->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            names << m->index(row, 0).data().toString() + " " + m->index(row, 1).data().toString();
        }
        return names;
    }
    void SelectRow(int row) {
        ui().DBGrid1->setCurrentIndex(ui().DBGrid1->model()->index(row, 1));
        ASSERT_EQ(window->qryFicha2.RecNo(), row);
    }
    static bool CursorNormal() { return QApplication::overrideCursor() == nullptr; }

    data::Backups Backups() const { return data::Backups(folder->DatabaseFile()); }

    // "Cartões excluídos..." from the list's menu, by the keyboard: the Menu key on the list, the
    // last entry (Up from the first), Enter. The list of deleted cards, shown, or nullptr.
    TfrmExcluidos* OpenDeletedCards() {
        ui().DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui().DBGrid1, Qt::Key_Menu);
        QApplication::processEvents();
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        if (menu == nullptr || !menu->isVisible()) {
            ADD_FAILURE() << "the menu did not open";
            return nullptr;
        }
        QTest::keyClick(menu, Qt::Key_Up);
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Cartões excluídos..."));
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        auto* dialog = window->findChild<TfrmExcluidos*>(QStringLiteral("frmExcluidos"));
        if (dialog == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(dialog->isVisible());
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        return dialog;
    }
    static QTableView* ListOf(TfrmExcluidos* dialog) {
        return dialog->findChild<QTableView*>(QStringLiteral("grdExcluidos"));
    }
    // Each row of the list: its columns, "x" first for a marked card.
    static QStringList Rows(TfrmExcluidos* dialog) {
        QStringList rows;
        const QAbstractItemModel* m = ListOf(dialog)->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row{m->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked
                                ? QStringLiteral("x")
                                : QStringLiteral("-")};
            for (int c = 0; c < m->columnCount(); ++c) {
                row << m->index(r, c).data().toString();
            }
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }
    static QString Marked(TfrmExcluidos* dialog) {
        return dialog->findChild<QLabel*>(QStringLiteral("lblMarcados"))->text();
    }
    // A key to the list of deleted cards, as the operator presses it there.
    static void Press(TfrmExcluidos* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(ListOf(dialog), key, modifiers);
        QApplication::processEvents();
    }
    // A button's accelerator, pressed on the list: the button shows itself pressed for a moment
    // before it acts. Returns once the button has been released.
    static void PressButton(TfrmExcluidos* dialog, Qt::Key key, const char* button) {
        auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        bool released = false;
        const auto connection =
            QObject::connect(b, &QPushButton::released, [&released] { released = true; });
        Press(dialog, key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return released; }, 5000)) << button;
        QObject::disconnect(connection);
        QApplication::processEvents();
    }
    bool DeletedCardsShown() const {
        auto* dialog = window->findChild<TfrmExcluidos*>(QStringLiteral("frmExcluidos"));
        return dialog != nullptr && dialog->isVisible();
    }
    std::int64_t Kept() { return Db().Int("SELECT count(*) FROM FICHA_EXCLUIDA").value_or(-1); }

  private:
    std::unique_ptr<RawDatabase> db_;
};

TEST_F(CardRemoval, TheDeletedAndTheClearedCardsComeBackFromTheListByKeyboard) {
    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{kAboutToDelete + "Segundo", QStringLiteral("Confirma Exclusão")}));
    EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "3 Terceiro"}));

    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Deseja realmente zerar os arquivos de funcionários")});
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(CursorNormal());
    EXPECT_EQ(Kept(), 3);
    EXPECT_TRUE(Backups().List().empty());  // no copy of the file for a delete

    // Newest first; dated by the window's clock, which the tests fix at 22/12/2026 08:30.
    TfrmExcluidos* dialog = OpenDeletedCards();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Cartões excluídos"));
    EXPECT_EQ(Rows(dialog), (QStringList{"-|1|Primeiro|Maio|22/12/2026 08:30|zerado",
                                         "-|3|Terceiro|Maio|22/12/2026 08:30|zerado",
                                         "-|2|Segundo|Maio|22/12/2026 08:30|excluído"}));
    EXPECT_EQ(Marked(dialog), QStringLiteral("Nenhum cartão marcado."));
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btnRestaurar"))->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), ListOf(dialog));

    // Down to "Segundo", marked with the space bar (Enter marks and unmarks too), Alt+R.
    Press(dialog, Qt::Key_Down);
    Press(dialog, Qt::Key_Down);
    Press(dialog, Qt::Key_Space);
    Press(dialog, Qt::Key_Return);
    Press(dialog, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Rows(dialog)[2].left(2), "x|");
    EXPECT_EQ(Marked(dialog), QStringLiteral("1 cartão marcado."));
    EXPECT_TRUE(DeletedCardsShown());  // Enter marked, and pressed no button
    PressButton(dialog, Qt::Key_R, "btnRestaurar");
    EXPECT_FALSE(DeletedCardsShown());
    ASSERT_FALSE(fakes.dialogs.shown.empty());
    EXPECT_FALSE(fakes.dialogs.shown.back().busyCursor);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("O cartão de Segundo, Maio, voltou com o N.º 2.")});
    EXPECT_EQ(Names(), std::vector<std::string>{"2 Segundo"});
    EXPECT_EQ(GridNames(), QStringList{"2 Segundo"});

    // The whole clearing at once: Alt+L marks every card cleared with the current one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog = OpenDeletedCards();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Rows(dialog).size(), 2);
    PressButton(dialog, Qt::Key_L, "btnLote");
    EXPECT_EQ(Marked(dialog), QStringLiteral("2 cartões marcados."));
    EXPECT_EQ(QApplication::focusWidget(), ListOf(dialog));
    PressButton(dialog, Qt::Key_R, "btnRestaurar");
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("O cartão de Primeiro, Maio, voltou com o N.º 1.\r"
                                         "O cartão de Terceiro, Maio, voltou com o N.º 3.")});
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "2 Segundo", "3 Terceiro"}));
    EXPECT_EQ(GridNames(), (QStringList{"1 Primeiro", "2 Segundo", "3 Terceiro"}));
    EXPECT_EQ(Kept(), 0);
    EXPECT_TRUE(CursorNormal());

    // Nothing left to bring back: told, and no list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenDeletedCards(), nullptr);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Não há cartões excluídos nos últimos 90 dias.")});
}

// Another copy stored a card under the deleted card's number: it comes back after the highest,
// while a new card is being calculated, which stays pending and is then stored under the next
// free number. Esc closes the list and brings nothing back.
TEST_F(CardRemoval, ACardWhoseNumberWasTakenComesBackAfterTheHighest) {
    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    Db().InsertCard(2, "Outro", "Junho");
    cardsteps::openCard(*window, QStringLiteral("Pendente"), 4);
    cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
    ASSERT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 4);
    fakes.dialogs.Clear();

    TfrmExcluidos* dialog = OpenDeletedCards();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, Qt::Key_Space);
    Press(dialog, Qt::Key_Escape);
    EXPECT_FALSE(DeletedCardsShown());
    EXPECT_EQ(Kept(), 1);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog = OpenDeletedCards();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Marked(dialog), QStringLiteral("Nenhum cartão marcado."));
    Press(dialog, Qt::Key_Space);
    PressButton(dialog, Qt::Key_R, "btnRestaurar");
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("O cartão de Segundo, Maio, voltou com o N.º 4: o N.º 2 "
                                         "já era de outro cartão.")});
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"1 Primeiro", "2 Outro", "3 Terceiro", "4 Segundo"}));
    EXPECT_TRUE(window->qryFicha.Pending());
    EXPECT_EQ(window->qryFicha.FieldByName("NOME").AsString(), "Pendente");

    Click(ui().btnFinalC);
    EXPECT_FALSE(window->qryFicha.Pending());
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "2 Outro", "3 Terceiro", "4 Segundo",
                                                 "5 Pendente"}));
}

// Bringing back while another program holds the database locked brings nothing back and says
// so; the list stays, read again, and brings the card back once the lock is gone. A list that
// cannot be read says so, and shows nothing.
TEST_F(CardRemoval, ABringingBackThatCannotBeWrittenBringsNothingBack) {
    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    fakes.dialogs.Clear();

    TfrmExcluidos* dialog = OpenDeletedCards();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, Qt::Key_Space);
    Db().Exec("BEGIN IMMEDIATE");
    PressButton(dialog, Qt::Key_R, "btnRestaurar");
    Db().Exec("ROLLBACK");
    const QStringList texts = fakes.dialogs.TakeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(
        QStringLiteral("Não foi possível restaurar os cartões: nada foi restaurado.\r")))
        << texts[0].toStdString();
    EXPECT_TRUE(DeletedCardsShown());
    EXPECT_EQ(Marked(dialog), QStringLiteral("Nenhum cartão marcado."));
    EXPECT_EQ(Kept(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "3 Terceiro"}));
    EXPECT_TRUE(CursorNormal());

    Press(dialog, Qt::Key_Space);
    PressButton(dialog, Qt::Key_R, "btnRestaurar");
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("O cartão de Segundo, Maio, voltou com o N.º 2.")});
    EXPECT_FALSE(DeletedCardsShown());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Db().Exec("DROP TABLE EXCLUSAO");
    EXPECT_EQ(OpenDeletedCards(), nullptr);
    const QStringList unread = fakes.dialogs.TakeTexts();
    ASSERT_EQ(unread.size(), 1);
    EXPECT_TRUE(
        unread[0].startsWith(QStringLiteral("Não foi possível ler os cartões excluídos.\r")))
        << unread[0].toStdString();
}

// The program's start removes, beside the window and once its daily check is done, the deleted
// cards whose days are over; those still in their days stay.
TEST_F(CardRemoval, AtStartTheDeletedCardsPastTheirDaysAreRemoved) {
    CloseWindow();
    Db().Exec(
        "INSERT INTO EXCLUSAO VALUES (1, '2026-09-01 10:00:00', 'excluído'), "
        "(2, '2026-12-01 10:00:00', 'zerado')");
    Db().Exec(
        "INSERT INTO FICHA_EXCLUIDA (LOTE, CONTROLE, NOME, MES) VALUES "
        "(1, 7, 'Antigo', 'Maio'), (2, 8, 'Recente', 'Junho'), (2, 9, 'Outro', 'Junho')");
    Db().Exec("INSERT INTO CARTAO_DIA_EXCLUIDO (LOTE, CONTROLE, DIA) VALUES (1, 7, 3), (2, 8, 4)");
    ASSERT_NE(StartAsTheProgram(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->DailyCheckRunning() && !window->PurgeRunning(); }, 30000));
    EXPECT_EQ(Db().Ints("SELECT LOTE FROM EXCLUSAO"), std::vector<std::int64_t>{2});
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA_EXCLUIDA ORDER BY 1"),
              (std::vector<std::int64_t>{8, 9}));
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM CARTAO_DIA_EXCLUIDO"), std::vector<std::int64_t>{8});
}

TEST_F(CardRemoval, AStaleListDeletesNothingWhenAnotherCopyGaveTheNumberToAnotherCard) {
    // This copy's list shows "Segundo" as card 2. The other copy deletes cards 3 and 2, and
    // stores a card that takes number 2 again.
    OtherCopy other(*folder);
    other.Delete(2);
    other.Delete(1);
    other.Store(QStringLiteral("Quarto"));
    ASSERT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "2 Quarto"}));
    ASSERT_EQ(GridNames(), (QStringList{"1 Primeiro", "2 Segundo", "3 Terceiro"}));

    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    ASSERT_FALSE(fakes.dialogs.shown.empty());
    EXPECT_FALSE(fakes.dialogs.shown.back().busyCursor);
    EXPECT_EQ(
        fakes.dialogs.TakeTexts(),
        (QStringList{kAboutToDelete + "Segundo", QStringLiteral("Confirma Exclusão"),
                     QStringLiteral("O cartão N.º 2 de Segundo já não está gravado como aparece "
                                    "na lista: outra cópia do sistema o alterou ou excluiu. Nada "
                                    "foi excluído; a lista foi atualizada.")}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "2 Quarto"}));
    EXPECT_EQ(GridNames(), (QStringList{"1 Primeiro", "2 Quarto"}));
    EXPECT_FALSE(fakes.sound.played.contains("Tiro.wav"));
    EXPECT_TRUE(CursorNormal());

    // The list as it is now deletes as asked.
    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(Names(), std::vector<std::string>{"1 Primeiro"});
    EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
}

TEST_F(CardRemoval, ClearingRemovesTheListedCardsAndKeepsWhatAnotherCopyStoredMeanwhile) {
    OtherCopy other(*folder);
    // A card the other copy finalizes while this copy's question is up.
    fakes.dialogs.whileShown = [&](const testsupport::Box& box) {
        if (box.kind == testsupport::Box::Question) {
            other.Store(QStringLiteral("Finalizado durante a pergunta"));
        }
    };
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    fakes.dialogs.whileShown = nullptr;
    ASSERT_FALSE(fakes.dialogs.shown.empty());
    EXPECT_FALSE(fakes.dialogs.shown.back().busyCursor);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{QStringLiteral("Deseja realmente zerar os arquivos de funcionários"),
                           QStringLiteral("1 cartão não foi excluído: outra cópia do sistema o "
                                          "gravou ou alterou depois que a lista foi mostrada. A "
                                          "lista foi atualizada.")}));
    EXPECT_EQ(Names(), std::vector<std::string>{"4 Finalizado durante a pergunta"});
    EXPECT_EQ(GridNames(), QStringList{"4 Finalizado durante a pergunta"});
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
    EXPECT_TRUE(CursorNormal());

    // Two cards changed and stored by the other copy since this list was read: both stay.
    Db().Exec("UPDATE FICHA SET MES = 'Junho' WHERE CONTROLE = 4");
    other.Store(QStringLiteral("Mais um"));
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts().last(),
              QStringLiteral("2 cartões não foram excluídos: outra cópia do sistema os gravou ou "
                             "alterou depois que a lista foi mostrada. A lista foi atualizada."));
    EXPECT_EQ(Names(), (std::vector<std::string>{"4 Finalizado durante a pergunta", "5 Mais um"}));

    // This copy's own writes since the list (a card stored, the company saved) are no reason to
    // keep anything.
    cardsteps::openCard(*window, QStringLiteral("Desta cópia"), 1);
    cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
    Click(ui().btnFinalC);
    window->qryInfo.Edit();
    window->qryInfo.FieldByName("Nome_Empresa").SetAsString("ACME Ltda");
    window->qryInfo.Post();
    fakes.dialogs.Clear();
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Deseja realmente zerar os arquivos de funcionários")});
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Kept(), 6);  // every card cleared, from the three clearings
}

}  // namespace
