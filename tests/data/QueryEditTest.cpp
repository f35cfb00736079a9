/*
 * Exercises the pending row of a query, from Insert or Edit through typed values to Post, Cancel
 * or Close. Values are set through Field objects of the standard queries, and the tables are then
 * read directly through the StoredTables helper, so a value held only in memory cannot pass for a
 * stored one. The dataset state decides what is allowed at each point, and refusals surface as
 * EngineError. Later tests pin down text cutting, number and time parsing, and the exact sequence
 * of notifications listeners receive. The instantiation at the end runs the suite once per engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.h"
#include "data/EngineError.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "tests/support/pg/EngineFolder.h"

using calc::TimeValue;
using data::DataSetState;
using data::EngineError;
using data::Query;
using testsupport::Engine;
using testsupport::EngineFolder;

namespace {

// Every test runs on the SQLite file and on a PostgreSQL server: the queries behave alike.
class QueryEditTest : public ::testing::TestWithParam<Engine> {
  protected:
    // The order of these members matters: db refers into engine and q is built on its session, so
    // engine has to be constructed first and destroyed last.
    EngineFolder engine{GetParam()};
    testsupport::StoredTables& db = engine.Tables();
    data::StandardQueries q{engine.Session()};

    // The Field comes back by value, yet setting it changes the query's pending row: a later call
    // with the same name reads the new value.
    data::Field ficha(const std::string& name) { return q.qryFicha.FieldByName(name); }
};

// Follows one insert to the table: the count is still 0 after the values are set and the row
// appears only with Post.
TEST_P(QueryEditTest, AnInsertedRowIsStoredOnlyWhenPostedAndThenBrowsed) {
    q.qryFicha.Open();
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Browse);
    q.qryFicha.Insert();
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Insert);
    // A new row starts with its columns null. The assertion stops at the first one that is not and
    // prints its name.
    for (int i = 0; i < q.qryFicha.FieldCount(); ++i) {
        ASSERT_TRUE(q.qryFicha.FieldAt(i).IsNull()) << q.qryFicha.FieldDefAt(i).name;
    }
    ficha("CONTROLE").SetAsInteger(1);
    ficha("NOME").SetAsString("Ana Lúcia");
    ficha("DIA5").SetAsString("5");
    // The text is brought to the column's own form when it is set, not when it is posted: "01:30"
    // already reads back as "01:30:00" below.
    ficha("H_EXTRA5").SetAsString("01:30");
    EXPECT_EQ(ficha("NOME").AsString(), "Ana Lúcia");  // the pending row reads back
    EXPECT_EQ(ficha("H_EXTRA5").AsString(), "01:30:00");
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 0);

    // The callback captures this local counter by reference, so nothing may post through the query
    // once the test body has ended.
    int afterPost = 0;
    q.qryFicha.AfterPost = [&] { ++afterPost; };
    q.qryFicha.Post();
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Browse);
    EXPECT_EQ(q.qryFicha.RecordCount(), 1);
    EXPECT_EQ(q.qryFicha.RecNo(), 0);
    EXPECT_EQ(ficha("NOME").AsString(), "Ana Lúcia");
    EXPECT_EQ(db.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"), "Ana Lúcia");
    EXPECT_EQ(db.Int("SELECT DIA5 FROM FICHA"), 5);
    // typeof exists in SQLite, not in PostgreSQL, hence the condition. "integertext" is the two
    // type names joined: DIA5, set from the text "5", is stored as an integer, and the time is
    // stored as text.
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(db.Text("SELECT typeof(DIA5) || typeof(H_EXTRA5) FROM FICHA"), "integertext");
    }
    EXPECT_EQ(db.Text("SELECT H_EXTRA5 FROM FICHA"), "01:30:00");
}

TEST_P(QueryEditTest, ACancelledInsertLeavesNothingAndReturnsToTheRowBefore) {
    db.InsertCard(1, "Ana");
    db.InsertCard(2, "Bruno");
    q.qryFicha.Open();
    // Opening leaves the query on row 0, Ana. The pending row takes number 1, and Cancel has to
    // return to 0; staying on 1 would show Bruno.
    q.qryFicha.Insert();
    ficha("CONTROLE").SetAsInteger(3);
    ficha("NOME").SetAsString("Carla");
    EXPECT_EQ(q.qryFicha.RecNo(), 1);  // the pending row comes after the current one
    q.qryFicha.Cancel();
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Browse);
    EXPECT_EQ(q.qryFicha.RecNo(), 0);
    EXPECT_EQ(ficha("NOME").AsString(), "Ana");
    EXPECT_EQ(q.qryFicha.RecordCount(), 2);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 2);
    q.qryFicha.Cancel();  // nothing pending: nothing happens
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Browse);
}

// Close on a pending row acts as a silent Cancel: no exception, no write, and the query ends up
// Inactive.
TEST_P(QueryEditTest, ClosingDiscardsThePendingRow) {
    q.qryFicha.Open();
    q.qryFicha.Insert();
    ficha("CONTROLE").SetAsInteger(1);
    q.qryFicha.Close();
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Inactive);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 0);
}

// With no company row stored, Edit goes to the Insert state, so the caller need not tell the first
// save from later ones. Once the row exists, the same call gives Edit, and the count stays at 1.
TEST_P(QueryEditTest, EditOnAnEmptyInfoStartsTheCompanyRecord) {
    int afterPost = 0;
    q.qryInfo.AfterPost = [&] { ++afterPost; };
    q.qryInfo.Open();
    q.qryInfo.Edit();
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Insert);
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Dalvek");
    q.qryInfo.FieldByName("P_Noturno1").SetAsString("22:00");
    q.qryInfo.FieldByName("P_Noturno2").SetAsString("05:00");
    q.qryInfo.Post();
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(db.Int("SELECT count(*) FROM Info"), 1);

    q.qryInfo.Edit();
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Edit);
    // A single blank is a value of its own: it is neither trimmed away nor turned into null.
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString(" ");
    q.qryInfo.Post();
    EXPECT_EQ(afterPost, 2);
    EXPECT_EQ(db.Int("SELECT count(*) FROM Info"), 1);
    EXPECT_EQ(db.Text("SELECT Nome_Empresa FROM Info"), " ");
    // The second save touched only the name, so the periods are still those of the first,
    // completed with seconds.
    EXPECT_EQ(db.Text("SELECT P_Noturno1 || '-' || P_Noturno2 FROM Info"), "22:00:00-05:00:00");
    EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), " ");
}

// Edit on a row already being edited and Open on an open query both leave the typed "Outra" alone.
// Cancel then brings back "Dalvek", which the table held throughout.
TEST_P(QueryEditTest, APendingEditSurvivesEditAndOpenAndCancelRestoresTheStoredValues) {
    db.Exec("INSERT INTO Info VALUES ('Dalvek', '22:00:00', '05:00:00')");
    q.qryInfo.Open();
    q.qryInfo.Edit();
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Outra");
    q.qryInfo.Edit();
    q.qryInfo.Open();
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Edit);
    EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), "Outra");
    q.qryInfo.Cancel();
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Browse);
    EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), "Dalvek");
    EXPECT_EQ(db.Text("SELECT Nome_Empresa FROM Info"), "Dalvek");

    // On an empty Info the pending new row survives a second Edit the same way.
    db.Exec("DELETE FROM Info");
    // The open query still holds the row it read before the delete. Closing and opening it makes
    // it find the empty table, which is what turns the next Edit into an Insert.
    q.qryInfo.Close();
    q.qryInfo.Open();
    q.qryInfo.Edit();
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Nova");
    q.qryInfo.Edit();
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Insert);
    EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), "Nova");
    q.qryInfo.Cancel();
    EXPECT_EQ(db.Int("SELECT count(*) FROM Info"), 0);
}

// Shows that Post names only the changed columns. Had it written the whole row as read, MES would
// go back from "Junho" to "Maio".
TEST_P(QueryEditTest, PostingAnEditWritesTheChangedColumnsOfThatRowOnly) {
    for (int n = 1; n <= 3; ++n) {
        db.InsertCard(n, "Card " + std::to_string(n), "Maio");
    }
    q.qryFicha.Open();
    // Rows count from 0, so this is card 2.
    q.qryFicha.MoveTo(1);
    q.qryFicha.Edit();
    ficha("NOME").SetAsString("Renomeado");
    db.Exec("UPDATE FICHA SET MES = 'Junho' WHERE CONTROLE = 2");  // someone else's change
    q.qryFicha.Post();
    EXPECT_EQ(ficha("NOME").AsString(), "Renomeado");
    EXPECT_EQ(ficha("MES").AsString(), "Junho");  // the row is read again after the write
    EXPECT_EQ(db.Text("SELECT NOME || ' ' || MES FROM FICHA WHERE CONTROLE = 2"),
              "Renomeado Junho");
    EXPECT_EQ(db.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"), "Card 1");
    EXPECT_EQ(db.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 3"), "Card 3");
}

// With its row gone, the save has nothing to update and throws. The query stays in the Edit state,
// and the row is not inserted afresh: the count remains 0.
TEST_P(QueryEditTest, EditingARowDeletedElsewhereFailsAndStaysPending) {
    db.InsertCard(1, "Ana");
    q.qryFicha.Open();
    q.qryFicha.Edit();
    ficha("NOME").SetAsString("Outra");
    db.Exec("DELETE FROM FICHA");
    EXPECT_THROW(q.qryFicha.Post(), EngineError);
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Edit);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 0);
}

// Two copies of the program on one data folder edit the company row, which has no key: a save
// of a row the other copy saved since this one read it is refused and writes nothing; the row
// is read again under the values typed, and the next save goes through. Night periods left
// empty (null) compare as values like any other, and a save nobody else wrote before succeeds.
TEST_P(QueryEditTest, ASaveOverTheOtherCopysChangeOfTheCompanyRowIsRefusedUntilReadAgain) {
    // Gives the company row as one text, such as "Padaria 22:00:00 -". COALESCE is needed because
    // joining a null with || yields null, and the cast because PostgreSQL would not take '-' as a
    // value of a time column.
    const auto stored = [&] {
        return db.Text(
            "SELECT Nome_Empresa || ' ' || COALESCE(CAST(P_Noturno1 AS TEXT), '-') || ' ' || "
            "COALESCE(CAST(P_Noturno2 AS TEXT), '-') FROM Info");
    };
    // First case traced: both copies read 22:00 to 05:00 and B saves 06:00 as the end. A's first
    // save, carrying the name "Daqui", is refused; its second gives "Daqui 22:00:00 06:00:00", A's
    // name beside B's period.
    const struct {
        const char* what;
        const char* row;     // as both copies read it
        const char* byB;     // the other copy's night period end, saved meanwhile
        const char* asB;     // the row B saved
        const char* asBoth;  // the row after A's second save, its name over B's row
    } cases[] = {
        {"a night period", "'Padaria', '22:00:00', '05:00:00'", "06:00",
         "Padaria 22:00:00 06:00:00", "Daqui 22:00:00 06:00:00"},
        {"an empty night period", "'Padaria', NULL, NULL", "06:00", "Padaria - 06:00:00",
         "Daqui - 06:00:00"},
        {"a night period emptied", "'Padaria', '22:00:00', '05:00:00'", "", "Padaria 22:00:00 -",
         "Daqui 22:00:00 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from exactly one company row; rows left by the case before would upset
        // the count and the joined text.
        db.Exec("DELETE FROM Info");
        db.Exec(std::string("INSERT INTO Info VALUES (") + c.row + ")");
        // A second session on the same alias file plays the other copy of the program. It is
        // declared before b, which works on it and so has to be destroyed first.
        data::Session sessionB(engine.Folder().AliasFile());
        data::StandardQueries b{sessionB};
        // The query is still open from the previous case, and Open alone would do nothing, so it
        // has to be closed to read the new row.
        q.qryInfo.Close();
        q.qryInfo.Open();
        // Both copies read the row before either one saves; otherwise A would already know B's
        // values and there would be no conflict.
        b.qryInfo.Open();

        q.qryInfo.Edit();
        q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Daqui");
        b.qryInfo.Edit();
        // An empty byB sets the column to null, which stored() shows as "-".
        b.qryInfo.FieldByName("P_Noturno2").SetAsString(c.byB);
        b.qryInfo.Post();
        EXPECT_EQ(stored(), c.asB);
        EXPECT_EQ(b.qryInfo.FieldByName("Nome_Empresa").AsString(), "Padaria");  // B's row shown

        // Caught by hand instead of with EXPECT_THROW because the cause has to be checked too:
        // another EngineError would not prove that the change was noticed.
        try {
            q.qryInfo.Post();
            ADD_FAILURE() << "the save over the other copy's change went through";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.GetCause(), EngineError::Cause::ChangedMeanwhile) << e.what();
        }
        EXPECT_EQ(stored(), c.asB);
        EXPECT_EQ(db.Int("SELECT count(*) FROM Info"), 1);
        EXPECT_EQ(q.qryInfo.State(), DataSetState::Edit);
        EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), "Daqui");
        // The column A did not type in now shows what B saved, and is null exactly in the case
        // where B emptied it. This is how reading again under the typed values looks to the user.
        EXPECT_EQ(q.qryInfo.FieldByName("P_Noturno2").IsNull(), std::string(c.byB).empty());

        q.qryInfo.Post();  // checked against B's row, read again
        EXPECT_EQ(stored(), c.asBoth);
        EXPECT_EQ(q.qryInfo.State(), DataSetState::Browse);

        // B edits its row as it showed it, which A has changed since: refused the same way.
        b.qryInfo.Edit();
        b.qryInfo.FieldByName("Nome_Empresa").SetAsString("Padaria do B");
        try {
            b.qryInfo.Post();
            ADD_FAILURE() << "B's save over A's change went through";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.GetCause(), EngineError::Cause::ChangedMeanwhile) << e.what();
        }
        EXPECT_EQ(stored(), c.asBoth);
        // The refused save left B's row pending. Dropping it keeps B out of the way of the saves
        // that follow.
        b.qryInfo.Cancel();
        b.qryInfo.Close();

        // With nobody else writing, each save goes through, the empty columns among the rest.
        for (const char* name : {"Daqui Dois", "Daqui Três"}) {
            q.qryInfo.Edit();
            q.qryInfo.FieldByName("Nome_Empresa").SetAsString(name);
            // The second pass has to match the null the first one stored. In SQL a plain = with
            // null is not true, so a comparison written that way would refuse a save nobody
            // disturbed.
            q.qryInfo.FieldByName("P_Noturno1").Clear();
            q.qryInfo.Post();
            EXPECT_EQ(db.Text("SELECT Nome_Empresa || ' ' || COALESCE(CAST(P_Noturno1 AS TEXT), "
                              "'-') FROM Info"),
                      std::string(name) + " -");
        }
    }
}

// Goes through the refusals by state: no values and no Post while browsing, no second Insert and
// no move while a row is pending. The refused calls must leave the pending row as it was.
TEST_P(QueryEditTest, OnlyAPendingRowTakesValuesAndOnlyOneAtATime) {
    db.InsertCard(1, "Ana");
    q.qryFicha.Open();
    EXPECT_THROW(ficha("NOME").SetAsString("x"), EngineError);
    EXPECT_THROW(q.qryFicha.Post(), EngineError);
    q.qryFicha.Insert();
    ficha("NOME").SetAsString("Pendente");
    EXPECT_THROW(q.qryFicha.Insert(), EngineError);
    EXPECT_THROW(q.qryFicha.Next(), EngineError);
    EXPECT_THROW(q.qryFicha.First(), EngineError);
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Insert);
    EXPECT_EQ(ficha("NOME").AsString(), "Pendente");
    q.qryFicha2.Open();
    // This query is open but read-only, unlike qryFicha, so Edit is refused whatever its state.
    EXPECT_THROW(q.qryFicha2.Edit(), EngineError);
    // Asks for a live query, as the fourth argument says, so the refusal of Insert comes from its
    // not being open.
    Query closed("qry", "Horas", "Select * from FICHA", true, engine.Session());
    EXPECT_THROW(closed.Insert(), EngineError);
}

// Lengths count characters, not bytes: 40 for NOME and 15 for MES. With 38 letters before "çãé",
// two more fit and "çã" stays, 42 bytes in all. "Fevereiro de 2024" has 17 characters and loses
// its last two.
TEST_P(QueryEditTest, TextColumnsKeepTheirLeadingCharacters) {
    const std::string forty(40, 'a');
    const struct {
        const char* field;
        std::string text;
        std::string kept;
    } cases[] = {
        {"NOME", forty + "b", forty},
        {"NOME", forty, forty},
        {"NOME", std::string(38, 'x') + "çãé", std::string(38, 'x') + "çã"},
        {"NOME", std::string(39, 'x') + "€€", std::string(39, 'x') + "€"},  // 3 bytes
        {"NOME", std::string(39, 'x') + "😀😀", std::string(39, 'x') + "😀"},  // 4 bytes
        {"NOME",
         [] {
             // Built in a loop because the repeating constructor of std::string takes a single
             // char, while "á" is two bytes. Fifty letters go in and forty stay, 80 bytes.
             std::string s;
             for (int i = 0; i < 50; ++i)
                 s += "á";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "á";
             return s;
         }()},
        {"MES", "Março", "Março"},
        {"MES", "Fevereiro de 2024", "Fevereiro de 20"},
        {"MES", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ"},
        {"MES", "", ""},
    };
    q.qryFicha.Open();
    // Each case posts a card of its own, numbered from 1, so that its stored text can be fetched
    // by number.
    int controle = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        q.qryFicha.Insert();
        ficha("CONTROLE").SetAsInteger(++controle);
        ficha(c.field).SetAsString(c.text);
        // The cut happens when the value is set, so the user sees the shortened text before
        // saving.
        EXPECT_EQ(ficha(c.field).AsString(), c.kept);
        q.qryFicha.Post();
        const auto stored = db.Text(std::string("SELECT ") + c.field +
                                    " FROM FICHA WHERE CONTROLE = " + std::to_string(controle));
        // Text gives an optional. With value_or the case of the empty MES passes whether the
        // column holds an empty text or null.
        EXPECT_EQ(stored.value_or(""), c.kept);
        // A cut inside a multi-byte character would leave a broken sequence in the table.
        EXPECT_TRUE(base::isValidUtf8(stored.value_or("")));
    }
    q.qryFicha.Insert();
    // The byte C3 opens a two-byte character, and "(" cannot continue it.
    EXPECT_THROW(ficha("NOME").SetAsString("\xC3("), EngineError);  // not UTF-8
}

// Blanks around a number or time are dropped and an empty text means null. DIA1 takes up to 32767
// and CONTROLE up to 2147483647, so one more is refused. A time has to be below 24:00 and needs
// its colon, which is why "1230" fails.
TEST_P(QueryEditTest, IntegerAndTimeTextsAreCheckedAndStoredInTheirOwnForm) {
    const struct {
        const char* field;
        const char* text;
        bool valid;
        const char* stored;  // nullptr: null
    } cases[] = {
        {"DIA1", "5", true, "5"},
        {"DIA1", " 7 ", true, "7"},
        {"DIA1", "-3", true, "-3"},
        {"DIA1", "", true, nullptr},
        {"DIA1", "5x", false, ""},
        {"DIA1", "x", false, ""},
        {"DIA1", "32768", false, ""},
        {"DIA1", "-32768", true, "-32768"},
        {"CONTROLE", "2147483647", true, "2147483647"},
        {"CONTROLE", "2147483648", false, ""},
        {"H_EXTRA1", "07:30", true, "07:30:00"},
        {"H_EXTRA1", " 7:30", true, "07:30:00"},
        {"H_EXTRA1", "23:59:59", true, "23:59:59"},
        {"H_EXTRA1", "  :  ", true, nullptr},
        {"H_EXTRA1", "", true, nullptr},
        {"H_EXTRA1", "24:00", false, ""},
        {"H_EXTRA1", "12:3a", false, ""},
        {"H_EXTRA1", "1230", false, ""},
    };
    q.qryFicha.Open();
    // One pending row serves the whole table of cases and is not posted, so the values compared
    // are those read back from it.
    q.qryFicha.Insert();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = \"" + c.text + "\"");
        data::Field field = ficha(c.field);
        // The kind is asked of the field itself, so that the starting value is one the column
        // accepts.
        const bool time = field.Kind() == data::FieldKind::Time;
        field.SetAsString(time ? "01:00" : "1");  // a value the failures must leave alone
        if (!c.valid) {
            EXPECT_THROW(field.SetAsString(c.text), EngineError);
            EXPECT_EQ(field.AsString(), time ? "01:00:00" : "1");
            continue;
        }
        field.SetAsString(c.text);
        // A null also reads as empty text, so AsString alone could not tell the two apart.
        EXPECT_EQ(field.IsNull(), c.stored == nullptr);
        EXPECT_EQ(field.AsString(), c.stored ? c.stored : "");
    }
}

TEST_P(QueryEditTest, IntegersAndTimesAreSetInTheColumnsRange) {
    q.qryFicha.Open();
    q.qryFicha.Insert();
    ficha("H_EXTRA1").SetAsTime(TimeValue::FromHMS(25, 30));
    EXPECT_EQ(ficha("H_EXTRA1").AsString(), "01:30:00");  // a time of day: whole days dropped
    // T_EXTRA is a text column: the time is written out with two digits for the hours, where a
    // time column would also drop whole days.
    ficha("T_EXTRA").SetAsTime(TimeValue::FromHMS(7, 5));
    EXPECT_EQ(ficha("T_EXTRA").AsString(), "07:05:00");
    ficha("NOME").SetAsInteger(42);
    EXPECT_EQ(ficha("NOME").AsString(), "42");
    EXPECT_THROW(ficha("DIA1").SetAsInteger(32768), EngineError);
    // The 64-bit type lets 2147483648, one more than the column holds, reach the range check
    // without wrapping first.
    EXPECT_THROW(ficha("CONTROLE").SetAsInteger(std::int64_t{1} << 31), EngineError);
    // Kinds do not mix here: a day column refuses a time, and a time column refuses a number.
    EXPECT_THROW(ficha("DIA1").SetAsTime(TimeValue::FromHMS(1, 0)), EngineError);
    EXPECT_THROW(ficha("H_EXTRA1").SetAsInteger(5), EngineError);
    ficha("DIA1").SetAsInteger(-32768);
    ficha("DIA1").Clear();
    EXPECT_TRUE(ficha("DIA1").IsNull());
}

// Records what a query tells its listeners, as the grid and the data-aware edits hear it.
class Recorder : public data::QueryListener {
  public:
    // Kept in order of arrival, so the tests compare the sequence of calls as well as their
    // number.
    std::vector<std::string> heard;
    void DataSetChanged() override { heard.push_back("rows"); }
    void RecordChanged() override { heard.push_back("record"); }
    void StateChanged() override { heard.push_back("state"); }
    // Hands the list over and leaves an empty one behind, so each check sees just what came since
    // the last Take.
    std::vector<std::string> Take() { return std::exchange(heard, {}); }
};

TEST_P(QueryEditTest, ListenersHearOfOpeningMovesValuesAndStates) {
    using Heard = std::vector<std::string>;
    db.InsertCard(1, "Ana");
    db.InsertCard(2, "Bruno");
    Recorder r;
    // The query outlives this local listener and holds a pointer to it, so the listener has to be
    // removed before the test ends.
    q.qryFicha.AddListener(&r);
    q.qryFicha.Open();
    EXPECT_EQ(r.Take(), (Heard{"state", "rows"}));
    q.qryFicha.Open();
    EXPECT_EQ(r.Take(), Heard{});
    q.qryFicha.Next();
    EXPECT_EQ(r.Take(), Heard{"record"});
    q.qryFicha.Next();  // already on the last row: no move
    EXPECT_EQ(r.Take(), Heard{});
    q.qryFicha.Edit();
    EXPECT_EQ(r.Take(), Heard{"state"});
    ficha("NOME").SetAsString("Beto");
    EXPECT_EQ(r.Take(), Heard{"record"});
    // Saving an edit changes one record, so "record" follows the state. Saving the inserted row
    // further down changes the set of rows and gives "rows".
    q.qryFicha.Post();
    EXPECT_EQ(r.Take(), (Heard{"state", "record"}));
    q.qryFicha.Insert();
    EXPECT_EQ(r.Take(), (Heard{"state", "record"}));
    ficha("CONTROLE").SetAsInteger(3);
    // Throws away the "record" caused by setting the number, so that the next check hears Post
    // alone.
    r.Take();
    q.qryFicha.Post();
    EXPECT_EQ(r.Take(), (Heard{"state", "rows"}));
    q.qryFicha.Close();
    EXPECT_EQ(r.Take(), (Heard{"state", "rows"}));
    q.qryFicha.RemoveListener(&r);
    q.qryFicha.Open();
    EXPECT_EQ(r.Take(), Heard{});
}

// While controls are disabled the query really moves but its listeners hear nothing. The last
// enabling sums it up as one "state" and one "rows", however many moves there were.
TEST_P(QueryEditTest, DisabledControlsHearOneChangeOfTheRowsWhenEnabledAgain) {
    using Heard = std::vector<std::string>;
    db.InsertCard(1, "Ana");
    db.InsertCard(2, "Bruno");
    db.InsertCard(3, "Carla");
    Recorder r;
    q.qryFicha2.AddListener(&r);
    q.qryFicha2.Open();
    r.Take();

    // Nothing happened while disabled: nothing to hear afterwards.
    q.qryFicha2.DisableControls();
    q.qryFicha2.EnableControls();
    EXPECT_EQ(r.Take(), Heard{});

    // The calls nest: only the last enabling tells the listeners, once.
    q.qryFicha2.DisableControls();
    q.qryFicha2.DisableControls();
    for (q.qryFicha2.First(); !q.qryFicha2.Eof(); q.qryFicha2.Next()) {
    }
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Carla");
    // One of the two disablings is still in force, so the walk above stays unheard.
    q.qryFicha2.EnableControls();
    EXPECT_EQ(r.Take(), Heard{});
    q.qryFicha2.EnableControls();
    EXPECT_EQ(r.Take(), (Heard{"state", "rows"}));
    // The loop ran to Eof, which leaves the query on the last row, number 2, not past it.
    EXPECT_EQ(q.qryFicha2.RecNo(), 2);

    // Enabling more often than disabling changes nothing; listeners hear moves again.
    q.qryFicha2.EnableControls();
    EXPECT_EQ(r.Take(), Heard{});
    // From row 2 this is a real move, so one "record" is due. It shows the surplus enabling did
    // not silence the query.
    q.qryFicha2.First();
    EXPECT_EQ(r.Take(), Heard{"record"});
    q.qryFicha2.RemoveListener(&r);
}

// The name function puts the engine into each test's name, so a failure tells which of the two it
// happened on.
INSTANTIATE_TEST_SUITE_P(BothEngines, QueryEditTest,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
