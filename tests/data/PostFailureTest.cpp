/*
 * Makes real writes fail and checks that the same write succeeds once the cause is gone, with no
 * value entered again. A cause is put in place through a second connection or on the file itself,
 * and lasts while the object it returned is held. In between, the tests look at the engine's text
 * and at the state of the query, and after the release at the stored data, to see that the failed
 * attempt left nothing behind. The queries that hold rows are opened before the cause, so that the
 * write is what fails.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/EngineError.h"
#include "data/StandardQueries.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TempDataFolder.h"

using data::DataSetState;
using data::EngineError;
using testsupport::RawDatabase;
using testsupport::ReadOnlyFile;
using testsupport::TempDataFolder;

namespace {

// Opens without O_CREAT or O_TRUNC, so asking changes nothing in the file. Closing a descriptor
// drops the POSIX locks the process has on that file, so this must not be called while a
// connection here is in a transaction.
bool canOpenForWriting(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd >= 0;
}

TEST(ReadOnlyFile, StopsWritesEvenForRootAndLiftsThemAfterwards) {
    TempDataFolder folder;
    // Without this, a file that could not be written from the start would pass the check inside
    // the block and prove nothing.
    ASSERT_TRUE(canOpenForWriting(folder.DatabaseFile()));
    {
        ReadOnlyFile readOnly(folder.DatabaseFile());
        EXPECT_FALSE(canOpenForWriting(folder.DatabaseFile()));
        RawDatabase db(folder.DatabaseFile());  // SQLite falls back to reading
        EXPECT_THROW(db.InsertCard(1, "Ana"), std::runtime_error);
    }
    EXPECT_TRUE(canOpenForWriting(folder.DatabaseFile()));
}

// One real cause of a failing write: made to happen, then taken away.
struct Cause {
    const char* name;
    const char* message;  // in the engine's text
    // The holder returned may refer to the RawDatabase, so it must be released before that
    // connection closes.
    std::function<std::shared_ptr<void>(TempDataFolder&, RawDatabase&)> make;
};

// The number 2 is the one the test gives its pending row. This cause stops only an insert with
// that number, so it is kept out of the list below, whose causes also have to stop an edit and a
// statement.
const Cause kDuplicate = {"a card with the same number", "UNIQUE constraint failed: FICHA.CONTROLE",
                          [](TempDataFolder&, RawDatabase& db) {
                              db.InsertCard(2, "Outro");
                              return std::shared_ptr<void>(nullptr, [&db](void*) {
                                  db.Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
                              });
                          }};

// Causes that stop every write, whatever it writes.
const Cause kWriteCauses[] = {
    {"another program writing", "database is locked",
     [](TempDataFolder&, RawDatabase& db) {
         db.Exec("BEGIN IMMEDIATE");
         return std::shared_ptr<void>(nullptr, [&db](void*) { db.Exec("ROLLBACK"); });
     }},
    {"a read-only file", "readonly database",
     [](TempDataFolder& folder, RawDatabase&) {
         return std::shared_ptr<void>(std::make_shared<ReadOnlyFile>(folder.DatabaseFile()));
     }},
};

void PrintTo(const Cause& cause, std::ostream* out) {
    *out << cause.name;
}

class PostFailureTest : public ::testing::TestWithParam<Cause> {
protected:
    // The order of the three matters: the folder makes the file the other two use, and as members
    // are destroyed in reverse, both are gone before the folder is.
    TempDataFolder folder;
    RawDatabase db{folder.DatabaseFile()};
    data::StandardQueries q{folder.Session()};
};

TEST_P(PostFailureTest, TheHookHearsTheFailureTheRowStaysAndARetrySucceeds) {
    db.InsertCard(1, "Ana");
    q.qryFicha.Open();  // opened before the cause, as the program's queries are
    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(2);
    q.qryFicha.FieldByName("NOME").SetAsString("Bruno");
    q.qryFicha.FieldByName("T_EXTRA").SetAsString("05:05:00");
    std::vector<std::string> hook;
    // Every call is kept, so the test can tell one call from two as well as compare the text.
    q.qryFicha.OnPostError = [&](const EngineError& e) { hook.push_back(e.what()); };
    int afterPost = 0;
    q.qryFicha.AfterPost = [&] { ++afterPost; };

    // Put in place only after the row is filled in, so Post is the first step that can meet it.
    auto cause = GetParam().make(folder, db);
    std::string error;
    try {
        q.qryFicha.Post();
    } catch (const EngineError& e) {
        error = e.what();
    }
    // Had Post not thrown, error would be empty and this search would fail, so no separate check
    // is needed.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_NE(error.find(folder.DatabaseFile().string()), std::string::npos) << error;
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_EQ(hook[0], error);
    EXPECT_EQ(afterPost, 0);
    // The row is still pending with its values, and the second Post below relies on that.
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Insert);
    EXPECT_EQ(q.qryFicha.FieldByName("NOME").AsString(), "Bruno");
    EXPECT_EQ(q.qryFicha.FieldByName("T_EXTRA").AsString(), "05:05:00");

    // Released before counting, so that the duplicate's own card 2 is gone and the expected number
    // is 1 for each cause: Ana alone, nothing from the failed Post.
    cause.reset();
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);
    q.qryFicha.Post();
    // Still one: the Post that succeeds calls AfterPost and not the error hook.
    EXPECT_EQ(hook.size(), 1u);
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Browse);
    EXPECT_EQ(db.Text("SELECT NOME || ' ' || T_EXTRA FROM FICHA WHERE CONTROLE = 2"),
              "Bruno 05:05:00");
}

// A suite of its own, so that its tests can be given only the causes that stop every write.
class WriteFailureTest : public PostFailureTest {};

TEST_P(WriteFailureTest, AnEditOfTheCompanyFailsAndRetriesTheSameWay) {
    // With a row in the table Edit changes that row; on an empty one it would start an insert.
    db.Exec("INSERT INTO Info VALUES ('Dalvek', NULL, NULL)");
    q.qryInfo.Open();
    q.qryInfo.Edit();
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Dalvek Ltda");
    auto cause = GetParam().make(folder, db);
    EXPECT_THROW(q.qryInfo.Post(), EngineError);
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Edit);
    cause.reset();
    EXPECT_EQ(db.Text("SELECT Nome_Empresa FROM Info"), "Dalvek");
    q.qryInfo.Post();
    EXPECT_EQ(db.Text("SELECT Nome_Empresa FROM Info"), "Dalvek Ltda");
}

TEST_P(WriteFailureTest, AStatementFailsAndRetriesTheSameWay) {
    db.InsertCard(1, "Ana");
    auto cause = GetParam().make(folder, db);
    std::string error;
    try {
        q.qryZerar.ExecSQL();
    } catch (const EngineError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    cause.reset();
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);
    // ExecSQL returns the number of rows it affected, here the single card the failed attempt had
    // left in place.
    EXPECT_EQ(q.qryZerar.ExecSQL(), 1);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 0);
}

// GoogleTest takes only letters, digits and underscores in a name, so "a read-only file" becomes
// a_read_only_file. Two causes must still differ after that. The cast is needed because isalnum is
// undefined for negative characters.
std::string causeName(const ::testing::TestParamInfo<Cause>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Duplicate, PostFailureTest, ::testing::Values(kDuplicate), causeName);
// The prefix can serve twice because the suite's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Causes, PostFailureTest, ::testing::ValuesIn(kWriteCauses), causeName);
INSTANTIATE_TEST_SUITE_P(Causes, WriteFailureTest, ::testing::ValuesIn(kWriteCauses), causeName);

}  // namespace
