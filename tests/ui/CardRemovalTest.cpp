// Deleting a card and clearing every card through the window, with another copy of the program
// at work on the same data folder: a backup is taken first and brings the cards back; a delete
// from a list another copy made stale deletes nothing; a clearing keeps what another copy stored
// after the list was read, and says how many.
#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "base/Settings.h"
#include "data/cards/Backups.h"
#include "tests/ui/CardSteps.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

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

  private:
    std::unique_ptr<RawDatabase> db_;
};

TEST_F(CardRemoval, TheBackupTakenFirstBringsBackTheDeletedAndTheClearedCards) {
    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{kAboutToDelete + "Segundo", QStringLiteral("Confirma Exclusão")}));
    EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "3 Terceiro"}));
    // Named after the window's clock, which the tests fix at 22/12/2026 08:30.
    const auto afterDelete = Backups().List();
    ASSERT_EQ(afterDelete.size(), 1u);
    EXPECT_EQ(afterDelete[0].path.filename(), "dalvek-2026-12-22_08-30-00.db");

    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Deseja realmente zerar os arquivos de funcionários")});
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(CursorNormal());
    const auto afterClear = Backups().List();
    ASSERT_EQ(afterClear.size(), 2u);

    // As the guide says: the program closed, the restore tool brings the backups back.
    CloseWindow();
    Backups().Restore(afterClear[0].path);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "3 Terceiro"}));
    Backups().Restore(afterDelete[0].path);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "2 Segundo", "3 Terceiro"}));
}

// The clock was once years ahead, and the rotation is full of backups named after it: the
// backup a delete takes first stays all the same, and holds the card.
TEST_F(CardRemoval, TheBackupTakenFirstStaysAmongBackupsNamedInTheFuture) {
    const fs::path copias = Backups().Folder();
    fs::create_directories(copias);
    const fs::path model =
        Backups()
            .Take(std::chrono::local_days{std::chrono::year{2026} / std::chrono::December / 1})
            .path;
    for (int d = 1; d <= settings::CopiasMantidas; ++d) {
        fs::copy_file(model, copias / data::backupFileName(std::chrono::local_days{
                                          std::chrono::year{2031} / std::chrono::December / d}));
    }
    fs::remove(model);

    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1 Primeiro", "3 Terceiro"}));
    const fs::path taken = copias / "dalvek-2026-12-22_08-30-00.db";
    ASSERT_TRUE(fs::exists(taken));
    EXPECT_EQ(RawDatabase(taken).Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(Backups().List().size(), static_cast<std::size_t>(settings::CopiasMantidas));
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
    EXPECT_EQ(Backups().List().size(), 3u);
}

}  // namespace
