// The card lists' keys kept between openings on a server: what another connection writes is
// seen on the next opening, the program's own inserts and deletes are mended in place, and a
// server whose tables do not count their changes reads the keys on every opening.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/StandardQueries.h"
#include "data/pg/PgDatabase.h"
#include "pg/EngineFolder.h"
#include "pg/RawServer.h"

using testsupport::Engine;
using testsupport::EngineFolder;
using testsupport::RawServer;

namespace {

using Keys = std::vector<std::int64_t>;

// Two views of one server: `q` is the program's own query set, whose keys are under test, and
// `other` is a plain connection that plays the rest of the office and also says what is really
// stored.
class ServerKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Written by the other connection, so no insert of the program's own precedes a test.
        // Several tests come back to these cards 1 to 5 by deleting every number above 5.
        other.Exec(
            "INSERT INTO FICHA (CONTROLE, NOME) SELECT n, 'Ana' FROM generate_series(1, 5) n");
    }

    // The query closed and opened again, and the card numbers it lists.
    static Keys Reopened(data::Query& query) {
        // The list is brought up to date at an opening, so a query that is already open has to be
        // closed first.
        query.Close();
        query.Open();
        Keys keys;
        for (int row = 0; row < query.RecordCount(); ++row) {
            // std::get throws when the value is not an integer, so a null or text in column 0
            // fails the test instead of passing as a number.
            keys.push_back(std::get<std::int64_t>(query.ValueAt(row, 0)));
        }
        return keys;
    }
    // Asks the server directly, past the keys the program keeps. ORDER BY makes the comparison one
    // of order too: the program's list has to come out ascending.
    Keys Stored() {
        Keys keys;
        for (const auto& row : other.Rows("SELECT CONTROLE FROM FICHA ORDER BY 1")) {
            keys.push_back(std::stoll(*row[0]));
        }
        return keys;
    }
    // Whether the connection keeps the card table's keys, as mended or read at the last opening.
    bool KeysKept() {
        // The cast is needed to reach Keys() and Table(), which are used here as members of
        // PgDatabase. The answer concerns the queries only as long as Connect gives the connection
        // they use.
        const auto server =
            std::dynamic_pointer_cast<data::pg::PgDatabase>(engine.Session().Connect("Horas"));
        return server->Keys().Holds(server->Table("FICHA"));
    }
    // Writes through the open list, so the callers open qryFicha first. This and Delete are the
    // two ways in which the program changes the set of card numbers here.
    void Post(std::int64_t controle) {
        q.qryFicha.Insert();
        q.qryFicha.FieldByName("CONTROLE").SetAsInteger(controle);
        q.qryFicha.FieldByName("NOME").SetAsString("Bia");
        q.qryFicha.Post();
    }
    // Runs a statement of its own and not a delete on a list, so the mending of the keys cannot
    // depend on which list is open.
    void Delete(std::int64_t controle) {
        q.qryExcluir.ParamByName("controle").SetAsInteger(controle);
        q.qryExcluir.ExecSQL();
    }

    // Declared first because the other two are built from it; being destroyed in reverse order,
    // they are gone before it.
    EngineFolder engine{Engine::Server};
    RawServer other{engine.Conninfo()};  // another computer's connection, or psql
    data::StandardQueries q{engine.Session()};
};

TEST_F(ServerKeysTest, WhatAnotherConnectionWroteIsListedOnTheNextOpening) {
    // Numbers after the end, before the start and out of the middle, then the whole table in two
    // ways. The renumbering turns 1, 2, 3, 5 into 1, 3, 5, 7: still four cards, so a count of rows
    // would not reveal it.
    const char* changes[] = {
        "INSERT INTO FICHA (CONTROLE) VALUES (9)",
        "INSERT INTO FICHA (CONTROLE) VALUES (0)",
        "DELETE FROM FICHA WHERE CONTROLE = 3",
        "DELETE FROM FICHA",
        "TRUNCATE FICHA",
        "UPDATE FICHA SET CONTROLE = 7 WHERE CONTROLE = 2",
        "BEGIN; DELETE FROM FICHA WHERE CONTROLE = 1; INSERT INTO FICHA (CONTROLE) VALUES (1); "
        "INSERT INTO FICHA (CONTROLE) VALUES (6); COMMIT",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        // Every change starts from the same four cards, with 4 left out, whatever the change
        // before it did.
        other.Exec("DELETE FROM FICHA; INSERT INTO FICHA (CONTROLE) VALUES (1), (2), (3), (5)");
        EXPECT_EQ(Reopened(q.qryFicha), Stored());
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());  // the keys read by the other query
        other.Exec(change);
        EXPECT_EQ(Reopened(q.qryFicha), Stored());
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());
        // Reading the keys anew on every opening would also pass the comparisons above. This line
        // proves that, after another's change, the keys read are kept again.
        EXPECT_TRUE(KeysKept());
    }
}

// Every change of a card counts, a correction under its number (an UPDATE of any column) too:
// the card lists of the other computers follow it.
TEST_F(ServerKeysTest, TheCounterMovesOnceForEachTransactionThatChangedTheCards) {
    // `moves` is how far the counter goes up. Three statements in one transaction give 1 and a
    // rollback gives 0. In the savepoint case the first insert's count is undone with it, so the
    // insert of 9 has to count again for the total to be 1.
    const struct {
        const char* change;
        int moves;
    } cases[] = {
        {"INSERT INTO FICHA (CONTROLE) VALUES (8)", 1},
        {"BEGIN; INSERT INTO FICHA (CONTROLE) VALUES (8); INSERT INTO FICHA (CONTROLE) VALUES (9); "
         "DELETE FROM FICHA WHERE CONTROLE = 8; COMMIT",
         1},
        {"BEGIN; SAVEPOINT a; INSERT INTO FICHA (CONTROLE) VALUES (8); ROLLBACK TO a; "
         "INSERT INTO FICHA (CONTROLE) VALUES (9); COMMIT",
         1},
        {"BEGIN; INSERT INTO FICHA (CONTROLE) VALUES (8); ROLLBACK", 0},
        {"UPDATE FICHA SET NOME = 'Cida' WHERE CONTROLE = 2", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.change);
        other.Exec("DELETE FROM FICHA WHERE CONTROLE > 5");
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());
        // Read after the cleanup and not before it, since that DELETE is itself a change of the
        // cards and may move the counter.
        const auto before = std::stoll(*other.Text("SELECT versao FROM dalvek_versoes"));
        other.Exec(k.change);
        EXPECT_EQ(std::stoll(*other.Text("SELECT versao FROM dalvek_versoes")), before + k.moves);
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());
    }
    // Stored() compares numbers only, and renaming a card changes none. The last case renamed card
    // 2, which is row 1 of the list, and its new name has to show.
    EXPECT_EQ(q.qryFicha2.ValueAt(1, 1), data::Value(std::string("Cida")));
}

TEST_F(ServerKeysTest, AColumnAnotherComputerAddsChangesNothingTheQueriesRead) {
    EXPECT_EQ(Reopened(q.qryFicha2), Stored());
    // The query is used once with the old columns, so that the same query then meets the table
    // with one more. Row 4 is card 5.
    EXPECT_EQ(q.qryFicha2.ValueAt(4, 1), data::Value(std::string("Ana")));
    other.Exec("ALTER TABLE FICHA ADD COLUMN OBS TEXT DEFAULT 'x'");
    EXPECT_EQ(Reopened(q.qryFicha), Stored());
    Post(6);
    EXPECT_EQ(Reopened(q.qryFicha2), Stored());
    EXPECT_EQ(q.qryFicha2.ValueAt(5, 1), data::Value(std::string("Bia")));
    // The table now has 133 columns on the server; the query still shows the 132 it knew, without
    // OBS.
    EXPECT_EQ(q.qryFicha2.FieldCount(), 132);
}

// `kept` says whether the keys survive the program's own write. After a foreign write they cannot
// be mended, because the mended list would lack what the other connection changed.
TEST_F(ServerKeysTest, OwnInsertsAndDeletesAreMendedInPlaceUnlessAnotherWroteBefore) {
    const struct {
        const char* before;  // by the other connection, after the keys were read
        bool kept;
    } cases[] = {
        {"SELECT 1", true},
        {"INSERT INTO FICHA (CONTROLE) VALUES (20) ON CONFLICT DO NOTHING", false},
        {"DELETE FROM FICHA WHERE CONTROLE = 1", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.before);
        other.Exec("DELETE FROM FICHA WHERE CONTROLE > 5");
        other.Exec("INSERT INTO FICHA (CONTROLE) VALUES (1) ON CONFLICT DO NOTHING");
        q.qryFicha2.Close();
        EXPECT_EQ(Reopened(q.qryFicha), Stored());
        other.Exec(k.before);
        // KeysKept is asked before any reopening: an opening reads the keys and would make them
        // kept again, hiding the difference.
        Post(8);
        EXPECT_EQ(KeysKept(), k.kept);
        EXPECT_EQ(Reopened(q.qryFicha), Stored());
        // These openings also read the keys again, so the second half starts with kept keys in all
        // the cases.
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());

        // The same text a second time changes no row: 20 is already there, or 1 is already gone.
        // The keys are still expected to be dropped, so the statement counts even when it touches
        // nothing.
        other.Exec(k.before);
        Delete(3);
        EXPECT_EQ(KeysKept(), k.kept);
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());
        Delete(4);  // and one after the other, with nobody else in between
        EXPECT_TRUE(KeysKept());
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());
        // Put back in descending order, so each key has to go to its place and not to the end: in
        // the first case 1, 2, 5, 8 becomes 1, 2, 4, 5, 8 and then 1, 2, 3, 4, 5, 8.
        Post(4);
        Post(3);
        EXPECT_TRUE(KeysKept());
        EXPECT_EQ(Reopened(q.qryFicha2), Stored());
    }
}

TEST_F(ServerKeysTest, ATriggerDroppedOrDisabledWhileTheProgramRunsStopsTheKeepingAtOnce) {
    const char* changes[] = {
        "ALTER TABLE FICHA DISABLE TRIGGER dalvek_conta_mudancas",
        "DROP TRIGGER dalvek_conta_mudancas ON FICHA",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        // A folder for each change, on the fixture's server, because the change spoils the trigger
        // for whatever comes after it.
        EngineFolder folder{Engine::Server, engine.Server()};
        RawServer raw{folder.Conninfo()};
        data::StandardQueries queries{folder.Session()};
        // Opened while the trigger still works, so an empty set of keys is already kept when the
        // counting stops.
        EXPECT_EQ(Reopened(queries.qryFicha2), Keys{});
        raw.Exec(change);
        // Nothing counts this insert. Comparing the counter alone would find it unmoved and go on
        // listing no card.
        raw.Exec("INSERT INTO FICHA (CONTROLE) VALUES (1)");
        EXPECT_EQ(Reopened(queries.qryFicha2), (Keys{1}));
        // A second uncounted insert shows that the keys read at the last opening were not taken as
        // kept either.
        raw.Exec("INSERT INTO FICHA (CONTROLE) VALUES (2)");
        EXPECT_EQ(Reopened(queries.qryFicha2), (Keys{1, 2}));
    }
}

TEST_F(ServerKeysTest, AServerWhoseTablesDoNotCountTheirChangesReadsTheKeysOnEveryOpening) {
    const char* servers[] = {
        // Tables made before the counter, or with it taken away.
        "DROP TRIGGER dalvek_conta_mudancas ON FICHA; DROP FUNCTION dalvek_conta_mudanca(); "
        "DROP TABLE dalvek_versoes",
        "ALTER TABLE FICHA DISABLE TRIGGER dalvek_conta_mudancas",
        // A trigger that misses a renumbering.
        "DROP TRIGGER dalvek_conta_mudancas ON FICHA; CREATE TRIGGER dalvek_conta_mudancas "
        "BEFORE INSERT OR DELETE OR TRUNCATE OR UPDATE OF NOME ON FICHA "
        "FOR EACH STATEMENT EXECUTE FUNCTION dalvek_conta_mudanca()",
    };
    for (const char* server : servers) {
        SCOPED_TRACE(server);
        EngineFolder folder{Engine::Server, engine.Server()};
        RawServer raw{folder.Conninfo()};
        // Done before the queries exist, so the program meets the server in this state from its
        // first opening, unlike in the test above.
        raw.Exec(server);
        raw.Exec("INSERT INTO FICHA (CONTROLE) VALUES (1), (2)");
        data::StandardQueries queries{folder.Session()};
        EXPECT_EQ(Reopened(queries.qryFicha), (Keys{1, 2}));
        // In the third case this UPDATE sets CONTROLE and not NOME, so the trigger does not fire.
        // Trusting a trigger by its name would leave 1, 2 in the list.
        raw.Exec("UPDATE FICHA SET CONTROLE = 5 WHERE CONTROLE = 2");
        EXPECT_EQ(Reopened(queries.qryFicha), (Keys{1, 5}));
        queries.qryFicha.Insert();
        queries.qryFicha.FieldByName("CONTROLE").SetAsInteger(3);
        queries.qryFicha.Post();
        queries.qryExcluir.ParamByName("controle").SetAsInteger(1);
        queries.qryExcluir.ExecSQL();
        // From 1 and 5, the program's insert of 3 and delete of 1 leave 3 and 5, with no kept keys
        // to mend.
        EXPECT_EQ(Reopened(queries.qryFicha2), (Keys{3, 5}));
        const auto database =
            std::dynamic_pointer_cast<data::pg::PgDatabase>(folder.Session().Connect("Horas"));
        EXPECT_FALSE(database->Keys().Holds(database->Table("FICHA")));
    }
}

}  // namespace
