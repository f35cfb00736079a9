// The one writer of files that appear only whole: the file in place whole or not at all, its
// temporary file locked until it is renamed, the leftovers of a killed writer cleaned by the
// next write of the file, and every failure (each fsync too) reported with errno and the file.
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"

// The system calls the writer makes to sync a file or a folder and to put a file in place,
// seen by the test: the test program is linked with --wrap for each (see CMakeLists.txt).
extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_link(const char* from, const char* to);
}

namespace {

namespace fs = std::filesystem;
using testsupport::fileContents;
using testsupport::namesIn;

struct Seam {
    int folderSyncError = 0;  // what fsync of a folder answers, when not 0
    int fileSyncError = 0;    // what fsync of a file answers, when not 0
    // For each file renamed or linked into place: whether its lock was held meanwhile.
    std::vector<bool> lockedWhenPutInPlace;
};
Seam seam;

// Whether another lock than the caller's own is held on the file.
bool lockedBySomeone(const char* file) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) {
        ::close(fd);
    }
    return locked;
}

}  // namespace

extern "C" int __wrap_fsync(int fd) {
    struct stat st {};
    const int error =
        ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? seam.folderSyncError : seam.fileSyncError;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
    seam.lockedWhenPutInPlace.push_back(lockedBySomeone(from));
    return __real_rename(from, to);
}

extern "C" int __wrap_link(const char* from, const char* to) {
    seam.lockedWhenPutInPlace.push_back(lockedBySomeone(from));
    return __real_link(from, to);
}

namespace {

class AtomicFileTest : public testing::Test {
  protected:
    fs::path folder = fs::temp_directory_path() / ("dalvek-atomic-" + std::to_string(::getpid()));
    fs::path file = folder / "fichas.csv";
    void SetUp() override {
        fs::create_directories(folder);
        seam = Seam{};
    }
    void TearDown() override {
        seam = Seam{};
        fs::remove_all(folder);
    }

    // The temporary files of `file` in the folder.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const std::string& name : namesIn(folder)) {
            if (name.starts_with(file.filename().string() + ".tmp-")) {
                found.push_back(name);
            }
        }
        return found;
    }
};

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The file appears whole at the commit, in place of an older one, with the user's usual mode;
// until then the older one is what stands there.
TEST_F(AtomicFileTest, ReplacesTheFileWholeAtTheCommit) {
    testsupport::writeBytes(file, "antigo");
    {
        base::AtomicFile atomic(file);
        atomic.Write("novo ");
        atomic.Write(std::string(200000, 'x'));
        EXPECT_EQ(fileContents(file), "antigo");
        atomic.Commit();
    }
    EXPECT_EQ(fileContents(file), "novo " + std::string(200000, 'x'));
    EXPECT_EQ(namesIn(folder).size(), 1u);
    EXPECT_EQ(static_cast<mode_t>(fs::status(file).permissions()), 0666 & ~currentUmask());

    {
        base::AtomicFile abandoned(file);
        abandoned.Write("perdido");
    }
    EXPECT_EQ(fileContents(file), "novo " + std::string(200000, 'x'));
    EXPECT_EQ(namesIn(folder).size(), 1u);

    // A file that gets no write is never made; one written with no bytes is, empty.
    base::AtomicFile(folder / "nada.csv").Commit();
    EXPECT_FALSE(fs::exists(folder / "nada.csv"));
    base::replaceFile(folder / "vazio.conf", "", 0640);
    EXPECT_EQ(fileContents(folder / "vazio.conf"), "");
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder / "vazio.conf").permissions()), 0640u);
}

// The temporary file is locked from its making until it has its name: a cleaner of another
// writer leaves it alone, and the lock is still held at the rename (or the link).
TEST_F(AtomicFileTest, HoldsTheLockOfItsTemporaryFileUntilItIsInPlace) {
    base::AtomicFile atomic(file);
    atomic.Write(std::string(100000, 'x'));
    const std::vector<std::string> temporaries = Temporaries();
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_TRUE(lockedBySomeone((folder / temporaries[0]).c_str()));
    EXPECT_EQ(base::removeStaleTemporaries(file), 0);
    EXPECT_TRUE(fs::exists(folder / temporaries[0]));
    atomic.Commit();
    EXPECT_EQ(seam.lockedWhenPutInPlace, std::vector<bool>{true});
    EXPECT_EQ(fileContents(file), std::string(100000, 'x'));

    base::AtomicFile copy(folder / "copia");
    copy.Write("cópia");
    EXPECT_TRUE(copy.CommitAsNew(folder / "copia-1"));
    EXPECT_EQ(seam.lockedWhenPutInPlace, (std::vector<bool>{true, true}));
}

// A writer killed before its commit leaves its temporary file; the next write of that file
// removes it. Nothing else of the folder is touched: not a file being written, not the user's
// files whose names look alike, not another file's temporary.
TEST_F(AtomicFileTest, TheNextWriteRemovesTheTemporaryFileOfAKilledWriterAndNothingElse) {
    testsupport::writeBytes(file, "antigo");
    const pid_t pid = ::fork();
    if (pid == 0) {
        base::AtomicFile killed(file);
        killed.Write(std::string(200000, 'k'));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = Temporaries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fileContents(file), "antigo");

    const std::vector<std::string> users = {"fichas.csv.bak", "fichas.csv.tmp-pessoal",
                                            "fichas.csv.tmp-Ab1", ".fichas.csv.tmp",
                                            "outro.csv.tmp-Ab12Cd"};
    for (const std::string& name : users) {
        testsupport::writeBytes(folder / name, "do usuário");
    }
    // Another writer of the file, in another process, not done yet: it holds its lock.
    const fs::path busy = folder / "fichas.csv.tmp-Zz9yX8";
    testsupport::writeBytes(busy, "em andamento");
    const int other = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ASSERT_EQ(namesIn(folder).size(), 1 + users.size() + 2);

    base::replaceFile(file, "novo");

    EXPECT_EQ(fileContents(file), "novo");
    EXPECT_FALSE(fs::exists(folder / left[0]));
    for (const std::string& name : users) {
        EXPECT_EQ(fileContents(folder / name), "do usuário") << name;
    }
    EXPECT_EQ(fileContents(busy), "em andamento");
    EXPECT_EQ(namesIn(folder).size(), 1 + users.size() + 1);
    ::close(other);
}

// Every fsync is checked: a file's failure leaves the older file and no temporary one; a
// folder's, after the rename, is told all the same, but a file system that has no sync of a
// folder (EINVAL, ENOTSUP) has nothing more to do.
TEST_F(AtomicFileTest, EverySyncIsCheckedAndAFolderWithoutSyncCountsAsDone) {
    const struct {
        const char* name;
        int fileError;
        int folderError;
        int told;              // errno of the failure, 0 for none
        const char* standing;  // the file's content afterwards
    } cases[] = {
        {"both synced", 0, 0, 0, "novo"},
        {"the file's sync fails", EIO, 0, EIO, "antigo"},
        {"the folder's sync fails", 0, EIO, EIO, "novo"},
        {"the folder's file system has no sync (EINVAL)", 0, EINVAL, 0, "novo"},
        {"the folder's file system has no sync (ENOTSUP)", 0, ENOTSUP, 0, "novo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeBytes(file, "antigo");
        seam.fileSyncError = c.fileError;
        seam.folderSyncError = c.folderError;
        int told = 0;
        try {
            base::replaceFile(file, "novo");
        } catch (const base::FileError& e) {
            told = e.Error();
            EXPECT_EQ(e.Path(), file);
        }
        seam = Seam{};
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(fileContents(file), c.standing);
        EXPECT_TRUE(Temporaries().empty());
        seam.folderSyncError = c.folderError;
        const bool synced = base::syncFolder(folder);
        const int error = errno;
        seam = Seam{};
        EXPECT_EQ(synced, c.folderError != EIO);
        if (!synced) {
            EXPECT_EQ(error, EIO);
        }
    }
}

// A failure names the file and errno, and leaves nothing behind: a folder that is missing, a
// file in place of the folder, a disk that takes only part of the bytes.
TEST_F(AtomicFileTest, AFailureTellsErrnoAndTheFileAndLeavesNoTemporaryFile) {
    for (const auto& [target, error] : {std::pair{folder / "falta" / "fichas.csv", ENOENT},
                                        std::pair{file / "fichas.csv", ENOTDIR}}) {
        SCOPED_TRACE(target);
        testsupport::writeBytes(file, "um arquivo");
        try {
            base::replaceFile(target, "novo");
            ADD_FAILURE() << "written";
        } catch (const base::FileError& e) {
            EXPECT_EQ(e.Error(), error);
            EXPECT_EQ(e.Path(), target);
        }
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"fichas.csv"});
    }

    // The process may write only 64 KiB to any file.
    testsupport::writeBytes(file, "antigo");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        base::AtomicFile atomic(file);
        try {
            for (int i = 0; i < 100; ++i) {
                atomic.Write(std::string(4096, 'x'));
            }
            atomic.Commit();
        } catch (const base::FileError& e) {
            ::_exit(e.Error() == EFBIG && e.Path() == file ? 3 : 4);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "0: no failure; 4: another errno or file";
    EXPECT_EQ(fileContents(file), "antigo");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"fichas.csv"});
}

// Put in place under a new name, it never replaces a file: a name that is taken changes
// nothing, and the next one takes it.
TEST_F(AtomicFileTest, UnderANewNameItNeverReplacesAFile) {
    testsupport::writeBytes(folder / "copia-1", "a primeira");
    base::AtomicFile copy(folder / "copia", 0600);
    copy.Write("a segunda");
    EXPECT_FALSE(copy.CommitAsNew(folder / "copia-1"));
    EXPECT_EQ(fileContents(folder / "copia-1"), "a primeira");
    EXPECT_TRUE(copy.CommitAsNew(folder / "copia-2"));
    EXPECT_EQ(fileContents(folder / "copia-2"), "a segunda");
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder / "copia-2").permissions()), 0600u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"copia-1", "copia-2"}));
    EXPECT_THROW(copy.Write("mais"), std::logic_error);
}

}  // namespace
