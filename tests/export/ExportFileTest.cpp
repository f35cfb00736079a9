// The files of the export, written through the one writer: its failures in the operator's words.
#include "export/ExportFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestCards.h"
#include "export/CardCsv.h"
#include "export/ExportError.h"
#include "tests/support/Files.h"
#include "tests/support/ReadOnlyFile.h"

namespace {

namespace fs = std::filesystem;

using testsupport::fileContents;
using testsupport::namesIn;

class ExportFileTest : public testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("dalvek-atomic-" + std::to_string(::getpid()));
    fs::path file = folder / "fichas.csv";
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

// A folder that takes no file gives the operator's message and leaves nothing behind.
TEST_F(ExportFileTest, AReadOnlyFolderLeavesNoFile) {
    testsupport::ReadOnlyFile readOnly(folder);
    exporting::CardCsvExport csv(file, exporting::CsvLayout::Cards);
    try {
        csv.Add({1, testcards::finalizada()});
        csv.Commit();
        FAIL() << "a read-only folder took the file";
    } catch (const exporting::ExportError& e) {
        EXPECT_EQ(std::string(e.what()), "Não foi possível gravar o arquivo \"" + file.string() +
                                             "\".\rSem permissão para gravar nesta pasta.");
    }
    EXPECT_TRUE(namesIn(folder).empty());
}

// A disk that fills up part-way (the process may write only 64 KiB to any file): the export
// fails with the operator's message, no half-written file is left and an older file stays.
TEST_F(ExportFileTest, AFullDiskLeavesTheOlderFileAlone) {
    testsupport::writeBytes(file, "antigo");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        exporting::CardCsvExport csv(file, exporting::CsvLayout::Days);
        try {
            for (int i = 0; i < 2000; ++i) {
                csv.Add({i, testcards::finalizada()});
            }
            csv.Commit();
        } catch (const exporting::ExportError& e) {
            const bool right = std::string(e.what()).ends_with(
                "\".\rO arquivo ficou maior do que o disco permite.");
            ::_exit(right ? 3 : 4);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "0: no failure; 4: another message";
    EXPECT_EQ(fileContents(file), "antigo");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"fichas.csv"});
}

}  // namespace
