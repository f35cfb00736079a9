// The alias file as start-up rewrites it: only its own alias changes, a link stays a link, an
// unchanged file is not written at all, and a temporary file of a killed save is cleaned up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/AtomicFile.h"
#include "data/Alias.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;
using data::AliasConfig;

namespace {

// What every start does: "Horas" deleted and added again for the given data folder.
void pointHoras(const fs::path& file, const std::string& path) {
    // A new object for each call, so nothing carries over from an earlier one. The deletion has to
    // come before the addition, because adding a name that is already there throws.
    AliasConfig config(file);
    config.Load();
    config.DeleteAlias("Horas");
    config.AddStandardAlias("Horas", path, "PARADOX");
    config.Save();
}

class AliasRewrite : public ::testing::Test {
  protected:
    safety::TempFolder temp;
    // Both paths are built from temp, so it has to stay the first member: it is then initialised
    // before them and destroyed after them.
    fs::path root = temp.Path();
    fs::path file = root / "dalvek" / "aliases.conf";
};

TEST_F(AliasRewrite, KeepsEveryLineButThoseOfItsOwnAlias) {
    // Only the lines of TYPE, PATH and DEFAULT DRIVER may change, and a changed one is written in
    // the plain form, so "path = " becomes "PATH=". A last line without an end stays so, unless a
    // section has to be added after it.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"comments and other aliases around it",
         "; configuração do motor\n"
         "[Outro]\nTYPE=STANDARD\nPATH=/srv/outro/\n# fim de Outro\n\n"
         "[Horas]\n; deixado pelo suporte\nTYPE=STANDARD\npath = /antigo/Dados/\n"
         "DEFAULT DRIVER=PARADOX\nENABLE BCD=FALSE\n\n"
         "[Zeta]\nPATH=/z/\n",
         "; configuração do motor\n"
         "[Outro]\nTYPE=STANDARD\nPATH=/srv/outro/\n# fim de Outro\n\n"
         "[Horas]\n; deixado pelo suporte\nTYPE=STANDARD\nPATH=/novo/Dados/\n"
         "DEFAULT DRIVER=PARADOX\nENABLE BCD=FALSE\n\n"
         "[Zeta]\nPATH=/z/\n"},
        {"line ends of another system, no end on the last line",
         "[ HORAS ]\r\nTYPE=STANDARD\r\nPATH=/antigo/Dados/\r\nDEFAULT DRIVER=PARADOX",
         "[ HORAS ]\r\nTYPE=STANDARD\r\nPATH=/novo/Dados/\r\nDEFAULT DRIVER=PARADOX"},
        {"settings it lacks go under its name", "[Horas]\nPATH=/antigo/Dados/\n# comentário\n",
         "[Horas]\nTYPE=STANDARD\nDEFAULT DRIVER=PARADOX\nPATH=/novo/Dados/\n# comentário\n"},
        {"a file without the alias gets it at its end", "# só comentários",
         "# só comentários\n[Horas]\nTYPE=STANDARD\nPATH=/novo/Dados/\nDEFAULT DRIVER=PARADOX\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        safety::writeBytes(file, c.before);
        pointHoras(file, "/novo/Dados/");
        EXPECT_EQ(safety::bytesOf(file), c.after);
        AliasConfig reread(file);
        reread.Load();
        EXPECT_EQ(reread.Find("Horas")->path, "/novo/Dados/");
    }
}

TEST_F(AliasRewrite, ADeletedAliasLeavesItsCommentsBehind) {
    // Here the alias is not added again, so its header and all its settings go, even the unknown
    // X. Its comment stays where it was and now stands above the next section.
    safety::writeBytes(file, "[Velho]\n; por quê\nPATH=/v/\nX=1\n[Horas]\nPATH=/h/\n");
    AliasConfig config(file);
    config.Load();
    config.DeleteAlias("Velho");
    config.Save();
    EXPECT_EQ(safety::bytesOf(file), "; por quê\n[Horas]\nPATH=/h/\n");
}

TEST_F(AliasRewrite, WritesThroughASymbolicLinkToTheFileItNames) {
    const fs::path target = root / "config-real" / "aliases.ini";
    safety::writeBytes(target, "# meu arquivo\n[Horas]\nPATH=/antigo/Dados/\n");
    ::chmod(target.c_str(), 0600);
    fs::create_directories(file.parent_path());
    // A relative target is resolved from the folder of the link, not from the working directory,
    // so a save has to work that out before it can write beside the real file.
    fs::create_symlink("../config-real/aliases.ini", file);  // relative, as people make them

    pointHoras(file, "/novo/Dados/");

    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(fs::read_symlink(file), "../config-real/aliases.ini");
    EXPECT_EQ(safety::bytesOf(target),
              "# meu arquivo\n[Horas]\nTYPE=STANDARD\nDEFAULT DRIVER=PARADOX\nPATH=/novo/Dados/\n");
    // The owner-only mode set above must outlast the save, even if the content is put into a new
    // file that takes the old one's place.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testsupport::namesIn(file.parent_path()).size(), 1u);  // nothing beside the link
}

TEST_F(AliasRewrite, AnUnchangedFileIsNotWrittenAgain) {
    pointHoras(file, "/mesmo/Dados/");
    // An hour ago, so that any write would show in the time.
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), anHourAgo, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    pointHoras(file, "/mesmo/Dados/");

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Replacing the file by a new one would change its inode, and writing into it would move its
    // modification time away from an hour ago.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
}

TEST_F(AliasRewrite, RemovesATemporaryFileOfAKilledSaveButNotOneBeingWritten) {
    pointHoras(file, "/a/Dados/");
    // The first two names end in six letters and digits after ".tmp-". The third has seven
    // characters there, so it is taken for somebody's own file and left alone.
    const fs::path stale = file.string() + ".tmp-Ab3dE9";
    const fs::path busy = file.string() + ".tmp-Zz9yX8";
    const fs::path notOurs = file.string() + ".tmp-pessoal";  // not a name of ours
    for (const fs::path& p : {stale, busy, notOurs}) {
        safety::writeBytes(p, "[Horas]\nPATH=/meio/");
    }
    // Another save in progress holds its temporary file's lock.
    const int writer = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    // A flock lock belongs to the open file description, so it also holds against a clean-up in
    // this same process that opens the file for itself. The kernel drops it when the holder closes
    // the file or dies, which is how a killed save's file can be told from one in use.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    pointHoras(file, "/a/Dados/");  // unchanged: cleans up all the same

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(notOurs));
    ::close(writer);
    // With the lock gone the busy file counts as left behind. The result is the number removed: 1,
    // since the stale one went earlier and the personal one does not count.
    EXPECT_EQ(base::removeStaleTemporaries(file), 1);
    EXPECT_FALSE(fs::exists(busy));
}

}  // namespace
