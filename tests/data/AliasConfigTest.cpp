/*
 * Exercises the alias configuration from finding its file to surviving a save that is cut short.
 * Most tests bind an AliasConfig to a file, change it in memory, call Save, and then load the same
 * file into a second object, so that what is checked comes from the disk and not from memory. The
 * start-up tests go through registerHoras and the folder's session instead. The interrupted saves
 * run in a forked child, because the limit on file size and the killing signal must not reach the
 * test process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "data/Alias.h"
#include "data/EngineError.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "tests/support/Files.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;
using data::AliasConfig;
using data::EngineError;
using testsupport::fileContents;
using testsupport::TempDataFolder;
using testsupport::writeBytes;

namespace {

class AliasConfigTest : public ::testing::Test {
protected:
    TempDataFolder folder;
    // Kept apart from folder.AliasFile(), which the session uses. It must be declared after
    // folder, since members are initialised in order of declaration and this one calls
    // folder.Root().
    fs::path file = folder.Root() / "outra" / "aliases.conf";
};

TEST_F(AliasConfigTest, DefaultFileFollowsXdgConfigHomeElseHome) {
    EXPECT_EQ(AliasConfig::DefaultFile(), folder.ConfigHome() / "dalvek" / "aliases.conf");

    // Copied into a string before setenv runs, since that call may invalidate the pointer getenv
    // returned. The environment belongs to the whole process, so both variables are put back at
    // the end for the tests that follow.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/operador", 1);
    // An empty value and a relative path both count as no setting at all, so the file is looked
    // for under HOME in .config.
    for (const char* unusable : {"", "relativo/config"}) {
        ::setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(AliasConfig::DefaultFile(),
                  fs::path("/home/operador/.config/dalvek/aliases.conf"))
            << "XDG_CONFIG_HOME=\"" << unusable << "\"";
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.ConfigHome().c_str(), 1);
}

TEST_F(AliasConfigTest, FirstStartWithoutAFileRegistersHoras) {
    // The whole configuration folder goes, not just the file, so registering has to make the
    // folder again too.
    fs::remove_all(folder.ConfigHome());
    ASSERT_FALSE(fs::exists(folder.AliasFile()));

    data::registerHoras(folder.Session(), folder.ProgramFolder());

    EXPECT_EQ(fileContents(folder.AliasFile()),
              "[Horas]\nTYPE=STANDARD\nPATH=" + folder.ProgramFolder().string() +
                  "/Dados/\nDEFAULT DRIVER=PARADOX\n\n");
    EXPECT_EQ(folder.Session().DatabaseFile("Horas"), folder.DatabaseFile());
}

TEST_F(AliasConfigTest, AMovedProgramFolderRePointsTheAliasAndKeepsTheOthers) {
    // Without an argument the object works on the default file, the same one registerHoras
    // rewrites below.
    AliasConfig config;
    config.Load();
    config.AddStandardAlias("Outro", "/srv/outro/", "PARADOX");
    config.Save();

    const fs::path moved = folder.Root() / "movido";
    // The database moves along with its folder, so until registerHoras runs the alias still names
    // a place that no longer exists.
    fs::rename(folder.ProgramFolder(), moved);
    data::registerHoras(folder.Session(), moved);

    AliasConfig reread;
    reread.Load();
    EXPECT_EQ(reread.Find("Horas")->path, moved.string() + "/Dados/");
    EXPECT_EQ(reread.Find("Outro")->path, "/srv/outro/");
    EXPECT_EQ(folder.Session().DatabaseFile("horas"), moved / "Dados" / "dalvek.db");
}

TEST_F(AliasConfigTest, NamesAreMatchedWithoutRegardToCase) {
    AliasConfig config(file);
    config.AddStandardAlias("Horas", "/a/", "PARADOX");
    EXPECT_TRUE(config.HasAlias("HORAS"));
    EXPECT_EQ(config.Find("horas")->path, "/a/");
    // Adding never replaces an alias: a name that differs only in case is a duplicate and throws.
    // Code that wants to change a path has to delete the alias first.
    EXPECT_THROW(config.AddStandardAlias("hOrAs", "/b/", "PARADOX"), EngineError);
    config.DeleteAlias("HORAS");
    EXPECT_FALSE(config.HasAlias("Horas"));
    config.DeleteAlias("Horas");  // deleting a missing alias is no error
}

TEST_F(AliasConfigTest, ReadsWhatItWroteAndWhatAPersonMightWrite) {
    // Mixes CRLF with LF, blanks around the name and the equals sign, lower-case keys, both
    // comment signs and a setting AliasConfig has no field for here. The blank inside the path
    // belongs to the value and must survive.
    writeBytes(file,
               "; aliases of the engine\r\n"
               "  [ Horas ]  \r\n"
               "type = STANDARD\r\n"
               "Path=/opt/sistema dalvek/Dados/\r\n"
               "DEFAULT DRIVER=PARADOX\r\n"
               "ENABLE BCD=FALSE\r\n"
               "# end\n");
    AliasConfig config(file);
    config.Load();
    // The result is empty for an unknown name, so ASSERT has to stop the test before the lines
    // below dereference it.
    const auto horas = config.Find("Horas");
    ASSERT_TRUE(horas);
    EXPECT_EQ(horas->type, "STANDARD");
    EXPECT_EQ(horas->path, "/opt/sistema dalvek/Dados/");
    EXPECT_EQ(horas->driver, "PARADOX");

    config.Save();
    AliasConfig reread(file);
    reread.Load();
    EXPECT_EQ(reread.Find("Horas")->path, "/opt/sistema dalvek/Dados/");
}

TEST_F(AliasConfigTest, ADamagedFileThrowsInPortugueseAndStaysAsItIs) {
    const struct {
        std::string text;
        const char* why;  // the line and the reason, as the message gives them
    } damaged[] = {
        {"PATH=/x/\n", "linha 1, um valor fora de qualquer alias"},
        {"\xEF\xBB\xBFPATH=/x/\n", "linha 1, um valor fora de qualquer alias"},
        {"[Horas]\nPATH /x/\n", "linha 2, linha sem \"=\""},
        {"[Horas\nPATH=/x/\n", "linha 1, seção sem \"]\""},
        {"[]\nPATH=/x/\n", "linha 1, nome de alias inválido"},
        {"[Horas]\nPATH=/x/\n[HORAS]\nPATH=/y/\n", "linha 3, o alias \"HORAS\" aparece duas vezes"},
        {"[Horas]\nPATH=/x/\nPATH=/y/\n", "linha 3, PATH aparece duas vezes"},
        // zeros of a half-written block
        {std::string("[Horas]\nPATH=/x/\0\0\0\0", 17), "linha 1, não é um arquivo de texto"},
        {"[Horas]\nPATH=/\xC3(x/\n", "linha 1, não é um arquivo de texto"},
        {"[Horas]\n=/x/\n", "linha 2, um valor sem nome"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.text);
        writeBytes(file, d.text);
        AliasConfig config(file);
        // Held in memory only, so that a Load that throws can be seen to leave the object's
        // earlier contents alone.
        config.AddStandardAlias("Antes", "/antes/", "PARADOX");
        try {
            config.Load();
            ADD_FAILURE() << "the file was taken";
        } catch (const EngineError& e) {
            EXPECT_EQ(std::string(e.what()), "O arquivo de aliases está danificado (" +
                                                 std::string(d.why) + "): " + file.string());
            EXPECT_EQ(e.GetCause(), EngineError::Cause::AliasDamaged);
        }
        EXPECT_TRUE(config.HasAlias("Antes"));  // what was read before stays
        EXPECT_EQ(fileContents(file), d.text);
    }
}

// An editor that saves UTF-8 with a byte-order mark: the file is read as without it, and every
// save keeps the mark at its start, whether the alias changed or not.
TEST_F(AliasConfigTest, AByteOrderMarkIsTakenAndKept) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string others = "; alias do escritório\r\n[Outro]\r\nPATH=/srv/outro/\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::string saved;  // after Horas is pointed at /novo/Dados/
    };
    // A missing section is added at the end with the line ends the file already uses. In an
    // existing section the lines keep their places, and a missing setting goes directly under the
    // header, which is why DEFAULT DRIVER comes first in the second case.
    const Case cases[] = {
        {"ACommentFirst", bom + others,
         bom + others + "[Horas]\r\nTYPE=STANDARD\r\n" +
             "PATH=/novo/Dados/\r\nDEFAULT DRIVER=PARADOX\r\n\r\n"},
        {"TheSectionFirst", bom + "[Horas]\nTYPE=STANDARD\nPATH=/antigo/Dados/\n",
         bom + "[Horas]\nDEFAULT DRIVER=PARADOX\nTYPE=STANDARD\nPATH=/novo/Dados/\n"},
        {"TheMarkAlone", bom,
         bom + "[Horas]\nTYPE=STANDARD\nPATH=/novo/Dados/\nDEFAULT DRIVER=PARADOX\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, c.text);
        AliasConfig config(file);
        config.Load();
        if (c.text.find("Outro") != std::string::npos) {
            EXPECT_EQ(config.Find("Outro")->path, "/srv/outro/");
        }
        // Saved unchanged: not written again.
        config.Save();
        EXPECT_EQ(fileContents(file), c.text);

        // Deleting and adding before one Save amounts to an edit in place: the old section's
        // position is kept. Where the file has no Horas, the deletion does nothing.
        config.DeleteAlias("Horas");
        config.AddStandardAlias("Horas", "/novo/Dados/", "PARADOX");
        config.Save();
        EXPECT_EQ(fileContents(file), c.saved);

        AliasConfig reread(file);
        reread.Load();
        EXPECT_EQ(reread.Find("Horas")->path, "/novo/Dados/");
    }
}

TEST_F(AliasConfigTest, RefusesNamesAndValuesThatWouldNotReadBackTheSame) {
    // Each of these would come back changed or be misread: blanks at the ends are trimmed on
    // reading, and a line break would end the value early.
    const struct {
        const char* name;
        const char* path;
    } refused[] = {
        {"", "/x/"},
        {"Ho[ras", "/x/"},
        {"Horas", "/x/\n[Outro]"},  // a path that would start a section of its own
        {"Horas", "/x/\r"},
        {" Horas", "/x/"},
        {"Horas", "/x/ "},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.name) + " = " + r.path);
        AliasConfig config(file);
        try {
            config.AddStandardAlias(r.name, r.path, "PARADOX");
            ADD_FAILURE() << "the alias was taken";
        } catch (const EngineError& e) {
            const std::string text = e.what();
            EXPECT_TRUE(text.starts_with("Nome inválido para um alias: ") ||
                        text.starts_with("Caminho inválido para um alias: "))
                << text;
        }
        EXPECT_FALSE(config.HasAlias(r.name));
    }
}

// Saves a large configuration in a child process that may write at most `limit` bytes to any
// file, as a crash or a full disk would stop it halfway; returns the child's wait status.
int saveInChildLimitedTo(const fs::path& file, rlim_t limit, bool dieOnLimit) {
    const pid_t pid = ::fork();
    // The child leaves only through _exit, which skips destructors and exit handlers; otherwise it
    // would run the fixture's clean-up on the folder the parent still uses.
    if (pid == 0) {
        ::signal(SIGXFSZ, dieOnLimit ? SIG_DFL : SIG_IGN);
        // Past the limit the kernel sends SIGXFSZ. With the default action the child dies in the
        // middle of the write; with the signal ignored the write fails with an error that Save can
        // report.
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        try {
            AliasConfig config(file);
            config.Load();
            // An entry takes at least 62 bytes, so 2000 of them come to more than 124000, far
            // beyond the 4096 the tests allow.
            for (int i = 0; i < 2000; ++i) {
                config.AddStandardAlias("Alias" + std::to_string(i),
                                        "/pasta/" + std::to_string(i) + "/", "PARADOX");
            }
            config.Save();
        } catch (const EngineError&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status, to be read with WIFSIGNALED and WIFEXITED. Exit code 3 stands
    // for an EngineError and 0 for a finished save.
    return status;
}

TEST_F(AliasConfigTest, AnInterruptedSaveLeavesTheOldFileWhole) {
    AliasConfig config(file);
    config.AddStandardAlias("Horas", "/antigo/Dados/", "PARADOX");
    config.Save();
    const std::string before = fileContents(file);

    // Killed in the middle of writing.
    const int killed = saveInChildLimitedTo(file, 4096, true);
    // WTERMSIG means something only for a child ended by a signal, hence the ASSERT before it.
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_EQ(fileContents(file), before);

    // Counts anew at every call, so the same lambda serves before and after the second save.
    const auto filesInFolder = [&] { return testsupport::namesIn(file.parent_path()).size(); };
    EXPECT_EQ(filesInFolder(), 2u);  // beside the file, the killed save's temporary one

    // A write that fails: the error is reported and its temporary file removed, and so is the
    // one the killed save left.
    const int failed = saveInChildLimitedTo(file, 4096, false);
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 3);
    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(filesInFolder(), 1u);

    AliasConfig reread(file);
    reread.Load();
    EXPECT_EQ(reread.Find("Horas")->path, "/antigo/Dados/");
    EXPECT_FALSE(reread.HasAlias("Alias0"));

    // Without a limit the same save goes through.
    const int saved = saveInChildLimitedTo(file, RLIM_INFINITY, true);
    ASSERT_TRUE(WIFEXITED(saved));
    EXPECT_EQ(WEXITSTATUS(saved), 0);
    reread.Load();
    // The last alias the child added, so finding it shows that the list was written to its end.
    EXPECT_TRUE(reread.HasAlias("Alias1999"));
    EXPECT_TRUE(reread.HasAlias("Horas"));
}

TEST_F(AliasConfigTest, SaveFailsWhenItsFolderCannotBeMade) {
    // A regular file stands where the parent folder would have to be, so no folder can be made
    // there. The failure must arrive as an EngineError, not as a filesystem exception.
    writeBytes(folder.Root() / "arquivo", "not a folder");
    AliasConfig config(folder.Root() / "arquivo" / "aliases.conf");
    config.AddStandardAlias("Horas", "/x/", "PARADOX");
    EXPECT_THROW(config.Save(), EngineError);
}

}  // namespace
