// dalvek-restaurar-copia, run as the operator runs it: the list of backups, a restore by name
// or by path, and a refusal that changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/cards/Backups.h"
#include "tests/data/OrdinaryUser.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using testsupport::RawDatabase;

namespace {

// The status is the exit code of the tool, 127 if it could not be started, and -1 if the pipes
// failed or it did not exit by itself.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The tool with these arguments, no shell between, in the C locale; `inChild` runs in its
// process first (to become another user, say); `program` is the tool's file, the build's own
// unless given.
ToolRun runTool(const std::vector<std::string>& arguments,
                const std::function<void()>& inChild = {},
                const fs::path& program = DALVEK_RESTAURAR_COPIA) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        return {-1, "", "pipe failed"};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const std::string tool = program.string();
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const auto& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::setenv("LC_ALL", "C", 1);
        if (inChild) {
            inChild();
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ToolRun run{-1, "", ""};
    for (auto [fd, into] : {std::pair{out[0], &run.out}, std::pair{err[0], &run.err}}) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            into->append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class RestoreTool : public ::testing::Test {
  protected:
    // Must stay first, since the paths and the backups below are built from it.
    testsupport::TempDataFolder folder;
    std::string dados = folder.DataFolder().string();
    std::string copias = dados + "/Copias";
    data::Backups backups{folder.DatabaseFile()};
};

TEST_F(RestoreTool, ListsTheBackupsNewestFirst) {
    EXPECT_EQ(runTool({dados}).out, "Não há cópias de segurança em " + copias + ".\n");

    backups.Take(local_days{2026y / December / 21} + 17h + 5min);
    backups.Take(local_days{2026y / December / 22} + 8h + 30min + 15s);
    // Taken while the clock ran a century ahead: listed last, and said so.
    backups.Take(local_days{2126y / January / 2} + 9h);
    const ToolRun run = runTool({dados});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Cópias de segurança em " + copias +
                           ", da mais recente para a mais antiga:\n"
                           "  dalvek-2026-12-22_08-30-15.db      22/12/2026 às 08:30:15\n"
                           "  dalvek-2026-12-21_17-05-00.db      21/12/2026 às 17:05:00\n"
                           "  dalvek-2126-01-02_09-00-00.db      02/01/2126 às 09:00:00 (data à "
                           "frente do relógio: listada como a mais antiga)\n"
                           "Para restaurar uma delas, feche o programa e rode:\n"
                           "  dalvek-restaurar-copia " +
                           dados + " NOME_DA_COPIA\n");
}

TEST_F(RestoreTool, RestoresABackupByItsNameAfterSavingTheTablesAsTheyAre) {
    RawDatabase(folder.DatabaseFile()).InsertCard(1, "Primeiro");
    // The backup holds card 1 and the tables are emptied afterwards, so the two states can be told
    // apart once they have changed places.
    backups.Take(local_days{2026y / December / 22} + 8h);
    RawDatabase(folder.DatabaseFile()).Exec("DELETE FROM FICHA");

    const ToolRun run = runTool({dados, "dalvek-2026-12-22_08-00-00.db"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The name of the copy made by the tool is not known beforehand, so it is taken from the head
    // of the list and then looked for in the output.
    const auto saved = backups.List().front().path;
    EXPECT_EQ(run.out, "As tabelas como estavam foram guardadas em " + saved.string() +
                           ".\nO banco de dados " + folder.DatabaseFile().string() +
                           " voltou a ser a cópia " + copias + "/dalvek-2026-12-22_08-00-00.db.\n");
    EXPECT_EQ(RawDatabase(folder.DatabaseFile()).Ints("SELECT CONTROLE FROM FICHA"),
              (std::vector<std::int64_t>{1}));
    // The copy made before the restore holds the emptied tables, so the restore itself can be
    // undone.
    EXPECT_TRUE(RawDatabase(saved).Ints("SELECT CONTROLE FROM FICHA").empty());
}

// The clock was once years ahead, and the rotation is full of copies named after it: the copy
// of the tables as they are, taken first, stays all the same, so the restore can be undone.
TEST_F(RestoreTool, TheCopyTakenFirstStaysAmongCopiesNamedInTheFuture) {
    RawDatabase(folder.DatabaseFile()).InsertCard(1, "Primeiro");
    const data::BackupFile good = backups.Take(local_days{2026y / December / 22} + 8h);
    RawDatabase(folder.DatabaseFile()).Exec("DELETE FROM FICHA");
    const local_days ahead = floor<days>(data::localNow()) + days{5 * 365};
    for (int d = 0; d < data::Backups::kKeptByDefault; ++d) {
        fs::copy_file(good.path, copias + "/" + data::backupFileName(ahead + days{d}));
    }

    const ToolRun run = runTool({dados, good.path.filename().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string told = "As tabelas como estavam foram guardadas em ";
    ASSERT_TRUE(run.out.starts_with(told)) << run.out;
    const fs::path saved = run.out.substr(told.size(), run.out.find(".\n") - told.size());
    ASSERT_TRUE(fs::exists(saved)) << saved;
    EXPECT_TRUE(RawDatabase(saved).Ints("SELECT CONTROLE FROM FICHA").empty());
    EXPECT_EQ(RawDatabase(folder.DatabaseFile()).Ints("SELECT CONTROLE FROM FICHA"),
              (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(fs::exists(good.path));
}

// The case the start-up's box sends the operator here: the database cut short (a disk that
// filled, a copy broken off). Its bytes are kept aside, out of the list, and the copy comes back.
TEST_F(RestoreTool, RestoresOverADamagedDatabaseKeepingItAsideOutOfTheList) {
    RawDatabase(folder.DatabaseFile()).InsertCards(400);
    const data::BackupFile good = backups.Take(local_days{2026y / December / 22} + 8h);
    fs::resize_file(folder.DatabaseFile(), fs::file_size(folder.DatabaseFile()) / 2);
    std::string damaged;
    {
        std::ifstream in(folder.DatabaseFile(), std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), {});
    }

    const ToolRun run = runTool({dados, good.path.filename().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(copias)) {
        if (e.path().filename().string().ends_with("-danificado.db")) {
            aside.push_back(e.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(run.out, "O banco de dados danificado foi guardado como estava em " +
                           aside[0].string() +
                           ", que não aparece na lista de cópias.\nO banco de dados " +
                           folder.DatabaseFile().string() + " voltou a ser a cópia " +
                           good.path.string() + ".\n");
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == damaged);
    RawDatabase restored(folder.DatabaseFile());
    EXPECT_EQ(restored.Text("PRAGMA quick_check"), "ok");
    EXPECT_EQ(restored.Ints("SELECT CONTROLE FROM FICHA").size(), 400u);
    // The list, and so the newest copy the start-up recommends, is as it was.
    EXPECT_EQ(backups.List(), (std::vector<data::BackupFile>{good}));
}

// The data folder of an office whose users share the cards through a group (group-writable,
// setgid or not), and a restore over a missing or damaged database by a member whose umask
// keeps everything to herself: every file the tool makes there is the group's, so that the next
// member still opens the cards.
TEST(RestoreToolInASharedFolder, EveryFileItMakesIsTheGroupsWhateverTheUmask) {
    if (!ordinaryuser::testRunsAsRoot()) {
        GTEST_SKIP() << "two members of a group need root";
    }
    constexpr gid_t kOffice = 64990;
    const ordinaryuser::Member maria{64991, 64991, kOffice};
    const ordinaryuser::Member joao{64992, 64992, kOffice};
    const struct {
        const char* state;
        std::function<void(const fs::path&)> make;
    } states[] = {
        {"missing", [](const fs::path& db) { fs::remove(db); }},
        {"not a database",
         [](const fs::path& db) { std::ofstream(db, std::ios::trunc) << std::string(8192, 'x'); }},
        {"truncated to half",
         [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 2); }},
    };
    for (const mode_t folderMode : {02775, 0775}) {
        for (const auto& s : states) {
            SCOPED_TRACE(std::string(s.state) + (folderMode & S_ISGID ? ", setgid" : ""));
            testsupport::TempDataFolder folder;
            const fs::path dados = folder.DataFolder();
            const fs::path db = folder.DatabaseFile();
            ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
            ASSERT_EQ(::chown(dados.c_str(), 0, kOffice), 0);
            ASSERT_EQ(::chmod(dados.c_str(), folderMode), 0);
            ASSERT_EQ(::chown(db.c_str(), 0, kOffice), 0);
            ASSERT_EQ(::chmod(db.c_str(), 0664), 0);
            RawDatabase(db).InsertCards(400);
            const data::BackupFile good =
                data::Backups(db).Take(local_days{2026y / December / 22} + 8h);
            s.make(db);
            // The tool as installed, where every user reaches it: the build's folder may be
            // closed to others (a checkout in a folder of mode 0700).
            const fs::path tool = folder.Root() / "dalvek-restaurar-copia";
            fs::copy_file(DALVEK_RESTAURAR_COPIA, tool, fs::copy_options::overwrite_existing);
            ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);

            const ToolRun run = runTool(
                {dados.string(), good.path.filename().string()},
                [&] {
                    if (!ordinaryuser::become(maria)) {
                        ::_exit(126);
                    }
                    ::umask(077);
                },
                tool);
            ASSERT_EQ(run.status, 0) << run.err;

            std::vector<fs::path> made;
            for (const auto& e : fs::recursive_directory_iterator(dados)) {
                struct stat st {};
                ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
                if (st.st_uid == maria.uid) {
                    made.push_back(e.path());
                    EXPECT_EQ(st.st_gid, kOffice) << e.path();
                    EXPECT_EQ(st.st_mode & 0060, 0060u) << e.path();
                }
            }
            EXPECT_NE(std::find(made.begin(), made.end(), db), made.end());
            // The next member opens the cards, stores one, and reads what was kept aside.
            ordinaryuser::runAs(joao, [&] {
                try {
                    RawDatabase cards(db);
                    EXPECT_EQ(cards.Ints("SELECT CONTROLE FROM FICHA").size(), 400u);
                    cards.InsertCard(401, "Depois da restauração");
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                }
                for (const fs::path& file : made) {
                    EXPECT_TRUE(std::ifstream(file).is_open()) << file;
                }
            });
        }
    }
}

TEST_F(RestoreTool, RefusesWhatIsNoBackupAndSaysHowToUseIt) {
    const fs::path text = folder.Root() / "notas.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the tool opens it.
    std::ofstream(text) << "não é uma cópia";
    const ToolRun refused = runTool({dados, text.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("dalvek-restaurar-copia: A cópia " + text.string() +
                                        " não pode ser restaurada: "))
        << refused.err;
    // Still no backup: the refusal came without first saving the tables as they are.
    EXPECT_TRUE(backups.List().empty());

    // Without arguments the status is 2, apart from the 1 of a refused restore.
    const ToolRun usage = runTool({});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("uso: dalvek-restaurar-copia PASTA_DE_DADOS"), std::string::npos);
}

TEST_F(RestoreTool, RefusesToRestoreIntoAFolderWhoseCardsAreOnAServer) {
    RawDatabase(folder.DatabaseFile()).InsertCard(1, "Primeiro");
    backups.Take(local_days{2026y / December / 22} + 8h);
    RawDatabase(folder.DatabaseFile()).Exec("DELETE FROM FICHA");
    // The backup and its name are the kind that restores well in the test above, so only this file
    // can cause the refusal.
    std::ofstream(folder.DataFolder() / "servidor.conf") << "host = servidor\n";
    const ToolRun refused = runTool({dados, "dalvek-2026-12-22_08-00-00.db"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "dalvek-restaurar-copia: A pasta " + dados +
                               " usa o servidor de dados (servidor.conf): uma cópia restaurada "
                               "nela não seria lida pelo programa. Nada foi alterado. Os cartões "
                               "do servidor voltam de uma cópia feita com pg_dump (veja o "
                               "Leia-me).\n");
    // FICHA is still empty and the one backup is the one taken here, so nothing was restored or
    // saved.
    EXPECT_TRUE(RawDatabase(folder.DatabaseFile()).Ints("SELECT CONTROLE FROM FICHA").empty());
    EXPECT_EQ(backups.List().size(), 1u);
}

}  // namespace
