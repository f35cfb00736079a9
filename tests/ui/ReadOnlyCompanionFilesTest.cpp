// The files SQLite keeps beside the database, read-only after a start on a read-only database,
// met by the window as an ordinary user (root writes any file whatever its mode): the user's own
// are mended, so the finalize goes through as soon as the database is writable again; another
// user's are named at start and after the failing write's own messages, and the next try goes
// through as soon as they are writable, with no restart.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "app/StartUp.h"
#include "tests/ui/CardSteps.h"
#include "tests/data/OrdinaryUser.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Box;

constexpr cardsteps::Day kDay{9, "08:00", "08:00", "12:00", "13:00", "17:00"};

const QString kPostError =
    QStringLiteral("Funcionário não gravado por problemas no sistema operacional");
const QString kFinalizeFailed =
    QStringLiteral("Código do Erro: CL006F\rErro ao finalizar calculos.");

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class ReadOnlyCompanionFiles : public testsupport::MainWindowTest {
  protected:
    bool StartsWindow() const override { return false; }

    // The program's folders belong to the ordinary user, as in their own home.
    void SetUp() override {
        fs::create_directories(folder->DataHome());
        ASSERT_EQ(::chmod(folder->Root().c_str(), 0755), 0);
        if (ordinaryuser::testRunsAsRoot()) {
            for (const fs::path& top :
                 {folder->ProgramFolder(), folder->ConfigHome(), folder->DataHome()}) {
                ASSERT_EQ(::chown(top.c_str(), ordinaryuser::kUid, ordinaryuser::kGid), 0);
                for (const auto& e : fs::recursive_directory_iterator(top)) {
                    ASSERT_EQ(::chown(e.path().c_str(), ordinaryuser::kUid, ordinaryuser::kGid), 0);
                }
            }
        }
    }

    Tfrmprincipal* Start() {
        fakes.dialogs.Clear();
        if (StartAsTheProgram() != nullptr) {
            Click(ui().btnec);
        }
        return window;
    }

    void CardWithADay() {
        cardsteps::openCard(*window, QStringLiteral("Eva"), 6);
        cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
        fakes.dialogs.Clear();
    }

    QStringList Finalize() {
        Click(ui().btnFinalC);
        return fakes.dialogs.TakeTexts();
    }

    fs::path database = folder->DatabaseFile();
    fs::path wal = database.string() + "-wal";
    fs::path shm = database.string() + "-shm";
};

TEST_F(ReadOnlyCompanionFiles, OwnAreMendedAnotherUsersAreNamedAndTheNextTryGoesThrough) {
    ordinaryuser::ThisThread user;
    ASSERT_FALSE(HasFailure());

    // A start on the database while it is read-only: the finalize is refused, and SQLite leaves
    // its files beside it read-only too.
    ASSERT_EQ(::chmod(database.c_str(), 0444), 0);
    ASSERT_NE(Start(), nullptr);
    CardWithADay();
    EXPECT_EQ(Finalize(), (QStringList{kPostError, kFinalizeFailed}));
    EXPECT_EQ(modeOf(wal), 0444u);

    // The database is writable again: the next try goes through, with no restart.
    ASSERT_EQ(::chmod(database.c_str(), 0644), 0);
    EXPECT_EQ(Finalize(), QStringList{});
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
    EXPECT_EQ(modeOf(wal), 0644u);
    EXPECT_EQ(modeOf(shm), 0644u);
    CloseWindow();

    if (!ordinaryuser::testRunsAsRoot()) {
        GTEST_SKIP() << "giving the files to another user needs root";
    }
    // Another user's start left them: this user may write the database, but not them.
    std::unique_ptr<testsupport::RawDatabase> others;
    user.AsRootHere([&] {
        others = std::make_unique<testsupport::RawDatabase>(database);
        others->Exec("SELECT count(*) FROM FICHA");  // kept open, so its files stay
        for (const fs::path& f : {wal, shm}) {
            ASSERT_EQ(::chown(f.c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
        }
    });
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    const Box told = fakes.dialogs.shown[0];
    EXPECT_EQ(told.kind, Box::Failure);
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("Não é possível gravar no banco de dados ") +
                                     QString::fromStdString(database.string()) +
                                     QStringLiteral(": os arquivos dalvek.db-wal e dalvek.db-shm, "
                                                    "que ficam ao lado dele, não podem ser "
                                                    "gravados pelo usuário nobody.")))
        << told.text.toStdString();
    CardWithADay();
    EXPECT_EQ(Finalize(), (QStringList{kPostError, told.text, kFinalizeFailed}));
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_EQ(modeOf(wal), 0644u);  // not this user's to change

    // The administrator lets the user write them: the next try goes through.
    user.AsRootHere([&] {
        for (const fs::path& f : {wal, shm}) {
            ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
        }
    });
    EXPECT_EQ(Finalize(), QStringList{});
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
    EXPECT_EQ(others->Int("SELECT count(*) FROM FICHA"), 2);
    CloseWindow();
    user.AsRootHere([&] { others.reset(); });
}

}  // namespace
