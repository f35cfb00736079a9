// The companion files of the database (its write-ahead log, shared index and journal) that one
// start on a read-only database leaves read-only: found and named, mended when they are the
// user's own, and, once their cause is gone, the next write succeeds without a restart. Run as
// an ordinary user: root writes any file whatever its mode.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "data/Alias.h"
#include "data/sqlite/CompanionFiles.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "tests/data/OrdinaryUser.h"
#include "tests/data/SafetyFixtures.h"

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A data folder and an alias file that the ordinary user owns.
class CompanionFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        for (const fs::path& folder : {dataFolder(), configHome()}) {
            fs::create_directories(folder);
            if (ordinaryuser::testRunsAsRoot()) {
                ASSERT_EQ(::chown(folder.c_str(), ordinaryuser::kUid, ordinaryuser::kGid), 0);
            }
        }
    }

    fs::path dataFolder() const { return root / "programa" / "Dados"; }
    fs::path configHome() const { return root / "config"; }
    fs::path database() const { return dataFolder() / "dalvek.db"; }
    fs::path wal() const { return database().string() + "-wal"; }
    fs::path shm() const { return database().string() + "-shm"; }

    // Inside the ordinary user's child: the tables, and "Horas" pointing at them.
    void CreateTables() {
        ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
        data::createDatabase(dataFolder());
        data::AliasConfig config;
        config.AddStandardAlias("Horas", dataFolder().string() + "/", "PARADOX");
        config.Save();
    }

    // A start on the database while it is read-only: it reads the tables, the write is refused,
    // and SQLite leaves its companion files behind with the database's mode.
    void StartOnAReadOnlyDatabase(data::Session& session) {
        ASSERT_EQ(::chmod(database().c_str(), 0444), 0);
        auto connection = safety::sqliteConnection(session, "Horas", true);
        connection->Exec("SELECT count(*) FROM FICHA");
        EXPECT_THROW(connection->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('antes')"),
                     data::EngineError);
        ASSERT_EQ(modeOf(wal()), 0444u);
        ASSERT_EQ(modeOf(shm()), 0444u);
    }

    static void Write(data::Session& session, const char* company) {
        safety::sqliteConnection(session, "Horas", true)
            ->Exec((std::string("INSERT INTO Info (Nome_Empresa) VALUES ('") + company + "')")
                       .c_str());
    }

    safety::TempFolder temp;
    fs::path root = temp.Path();
};

TEST_F(CompanionFiles, OwnFilesLeftReadOnlyAreMendedOnceTheDatabaseIsWritableAgain) {
    ordinaryuser::run([&] {
        CreateTables();
        data::Session session;
        StartOnAReadOnlyDatabase(session);
        EXPECT_EQ(data::unwritableCompanionFiles(database()),
                  (std::vector<fs::path>{wal(), shm()}));

        // The operator makes the database writable again, and only the database.
        ASSERT_EQ(::chmod(database().c_str(), 0644), 0);
        EXPECT_NO_THROW(Write(session, "depois"));
        EXPECT_EQ(modeOf(wal()), 0644u);
        EXPECT_EQ(modeOf(shm()), 0644u);
        EXPECT_TRUE(data::unwritableCompanionFiles(database()).empty());
    });
}

// SQLite shares what it holds of the files beside a database among the connections of one
// process: a connection opened while another one (a check beside the window, say) holds them
// read-only cannot write, however writable they are by then. The refused write is remembered,
// and the next try, once the other has let go, opens afresh and succeeds.
TEST_F(CompanionFiles, AWriteRefusedOverAReadOnlyShareSucceedsOnTheNextTry) {
    ordinaryuser::run([&] {
        CreateTables();
        {
            data::Session earlier;
            StartOnAReadOnlyDatabase(earlier);
        }
        auto beside = data::Connection::Open(database());
        beside->Exec("SELECT count(*) FROM FICHA");
        ASSERT_EQ(::chmod(database().c_str(), 0644), 0);

        data::Session session;
        EXPECT_THROW(Write(session, "recusada"), data::EngineError);
        EXPECT_EQ(modeOf(wal()), 0644u);
        beside->Exec("SELECT count(*) FROM Info");  // still reading, and then done
        beside.reset();
        EXPECT_NO_THROW(Write(session, "depois"));
    });
}

TEST_F(CompanionFiles, AnotherUsersFilesAreNamedAndTheWriteSucceedsOnceTheyAreWritable) {
    if (!ordinaryuser::testRunsAsRoot()) {
        GTEST_SKIP() << "giving the files to another user needs root";
    }
    ordinaryuser::run([&] {
        CreateTables();
        data::Session session;
        StartOnAReadOnlyDatabase(session);
        // A reading query of this copy stays open through everything below.
        const auto reader = safety::sqliteConnection(session, "Horas", false);
        ordinaryuser::AsRoot([&] {
            for (const fs::path& f : {wal(), shm()}) {
                ASSERT_EQ(::chown(f.c_str(), 0, 0), 0);
                ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
            }
        });
        ASSERT_EQ(::chmod(database().c_str(), 0644), 0);

        // Not ours to mend: every write fails, and the message says which files and why.
        EXPECT_THROW(Write(session, "recusada"), data::EngineError);
        EXPECT_THROW(Write(session, "recusada de novo"), data::EngineError);
        const auto files = data::unwritableCompanionFiles(database());
        EXPECT_EQ(files, (std::vector<fs::path>{wal(), shm()}));
        const std::string message = data::companionFilesMessage(database(), files);
        EXPECT_EQ(message,
                  "Não é possível gravar no banco de dados " + database().string() +
                      ": os arquivos dalvek.db-wal e dalvek.db-shm, que ficam ao lado dele, não "
                      "podem ser gravados pelo usuário nobody.\rPeça ao responsável pelo "
                      "computador que dê a este usuário permissão de gravação nesses arquivos, "
                      "com os mesmos direitos do banco de dados, e tente de novo. Não apague "
                      "esses arquivos: eles podem guardar fichas ainda não passadas para o banco "
                      "de dados.");
        EXPECT_EQ(modeOf(wal()), 0644u);  // left as they were

        // The administrator opens them to the user: the next write goes through, in the same
        // session, with no restart.
        ordinaryuser::AsRoot([&] {
            for (const fs::path& f : {wal(), shm()}) {
                ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
            }
        });
        EXPECT_NO_THROW(Write(session, "depois"));
        reader->Exec("SELECT count(*) FROM Info");
    });
}

TEST(CompanionFilesMessage, NamesOneFileInTheSingular) {
    EXPECT_EQ(data::companionFilesMessage("/d/dalvek.db", {}), "");
    const std::string one = data::companionFilesMessage("/d/dalvek.db", {"/d/dalvek.db-journal"});
    EXPECT_NE(one.find("o arquivo dalvek.db-journal, que fica ao lado dele, não pode ser gravado"),
              std::string::npos)
        << one;
    EXPECT_NE(one.find("Não apague esse arquivo: ele pode"), std::string::npos) << one;
}

}  // namespace
