/*
 * Checks what queries and streams read: row order, value conversions, cursor moves, parameters and
 * the statements that delete cards. Tests write the tables through the StoredTables helper, past
 * the queries, then open a query and compare. The rule behind many of them is that an open query
 * keeps the set of rows it found when opened, so a change made elsewhere needs a Close and an Open
 * to show. Open is for reading and ExecSQL for changing, and each refuses the other's statements.
 * The last tests read through a stream taken from the database connection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Database.h"
#include "data/EngineError.h"
#include "data/StandardQueries.h"
#include "tests/support/pg/EngineFolder.h"

using calc::TimeValue;
using data::DataSetState;
using data::EngineError;
using data::FieldKind;
using data::Query;
using testsupport::Engine;
using testsupport::EngineFolder;

namespace {

// Every test runs on the SQLite file and on a PostgreSQL server: the queries behave alike.
class QueryReadTest : public ::testing::TestWithParam<Engine> {
  protected:
    // Constructed before db and q and destroyed after them, as both depend on it.
    EngineFolder engine{GetParam()};
    testsupport::StoredTables& db = engine.Tables();
    data::StandardQueries q{engine.Session()};

    // CONTROLE of every row, read by moving from the first row to the end.
    static std::vector<std::int64_t> numbersOf(Query& query) {
        std::vector<std::int64_t> numbers;
        // Going back to the first row lets the helper be called again on a query an earlier walk
        // left at its end. It moves the query's own cursor, which finishes on the last row with
        // Eof set.
        query.First();
        while (!query.Eof()) {
            numbers.push_back(query.FieldByName("CONTROLE").AsInteger());
            query.Next();
        }
        return numbers;
    }

    // Open on an open query does nothing, so reading the table again takes a Close first.
    static void reopen(Query& query) {
        query.Close();
        query.Open();
    }
};

// The cards go in as 3, 1, 2, so the order 1, 2, 3 must come from the queries and not from the
// insertion.
TEST_P(QueryReadTest, BothCardQueriesReadEveryCardByCardNumber) {
    db.InsertCard(3, "Carla", "Março");
    db.InsertCard(1, "Ana", "Janeiro");
    db.InsertCard(2, "Bruno", "Fevereiro");
    for (Query* query : {&q.qryFicha, &q.qryFicha2}) {
        SCOPED_TRACE(query->Name());
        query->Open();
        EXPECT_EQ(query->FieldCount(), 132);
        EXPECT_EQ(query->RecordCount(), 3);
        EXPECT_EQ(numbersOf(*query), (std::vector<std::int64_t>{1, 2, 3}));
        query->MoveTo(1);
        EXPECT_EQ(query->FieldByName("NOME").AsString(), "Bruno");
        EXPECT_EQ(query->FieldByName("MES").AsString(), "Fevereiro");
        // ValueAt counts rows and columns from 0: row 2, column 1 is the name on the third card,
        // read while the cursor stands on row 1.
        EXPECT_EQ(std::get<std::string>(query->ValueAt(2, 1)), "Carla");
    }
}

// MAX over an empty table still gives one row, holding null. Null reads as 0, so adding 1 yields
// the first card number without a special case.
TEST_P(QueryReadTest, ControleGivesTheHighestCardNumberAndNullOnAnEmptyTable) {
    q.qryControle.Open();
    ASSERT_EQ(q.qryControle.RecordCount(), 1);
    ASSERT_EQ(q.qryControle.FieldCount(), 1);
    data::Field max = q.qryControle.FieldByName("MAX OF Controle");
    EXPECT_EQ(max.FieldName(), "MAX OF Controle");
    EXPECT_EQ(max.Kind(), FieldKind::Integer);
    EXPECT_TRUE(max.IsNull());
    EXPECT_EQ(max.AsInteger() + 1, 1);  // the first card is number 1
    // The maximum is computed on opening, so the query has to be closed before it can give the new
    // one.
    q.qryControle.Close();

    db.InsertCard(9, "Ana");
    db.InsertCard(5, "Bruno");
    q.qryControle.Open();
    EXPECT_EQ(q.qryControle.FieldByName("MAX OF Controle").AsInteger(), 9);
    EXPECT_EQ(q.qryControle.FieldByName("MAX OF Controle").AsString(), "9");
}

TEST_P(QueryReadTest, ExcluirDeletesOnlyTheCardOfItsParameter) {
    for (int n = 1; n <= 3; ++n) {
        db.InsertCard(n, "Card " + std::to_string(n));
    }
    // The parameter starts as the integer 0. Run without choosing a card, the statement therefore
    // looks for card 0 and deletes nothing.
    data::Param& controle = q.qryExcluir.ParamByName("controle");
    EXPECT_EQ(controle.Kind(), FieldKind::Integer);
    EXPECT_EQ(controle.AsInteger(), 0);
    EXPECT_EQ(q.qryExcluir.ExecSQL(), 0);  // no card 0: nothing deleted

    q.qryExcluir.Close();
    // Parameter names ignore letter case: this is the one fetched as "controle" above.
    q.qryExcluir.ParamByName("CONTROLE").SetAsInteger(2);
    EXPECT_EQ(q.qryExcluir.ExecSQL(), 1);
    EXPECT_EQ(db.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"), (std::vector<std::int64_t>{1, 3}));
    // A name the statement does not declare throws; it does not create a new parameter.
    EXPECT_THROW(q.qryExcluir.ParamByName("outro"), EngineError);
}

TEST_P(QueryReadTest, ValuesReachTheStatementOnlyAsBoundParameters) {
    db.InsertCard(1, "Ana");
    // This name reads like part of a condition. Pasted into the statement it would make NOME = 'x'
    // OR '1'='1', true for both cards; as a bound value it matches this one name, and Ana's card
    // stays.
    db.InsertCard(2, "x' OR '1'='1");
    Query byName("qryNome", "Horas", "delete from Ficha where NOME = :nome", false,
                 engine.Session());
    byName.DefineParam("nome", FieldKind::Text);
    byName.ParamByName("nome").SetAsString("x' OR '1'='1");
    EXPECT_EQ(byName.ExecSQL(), 1);
    EXPECT_EQ(db.Ints("SELECT CONTROLE FROM FICHA"), (std::vector<std::int64_t>{1}));

    // The same statement without DefineParam: the run fails and the remaining card is still there.
    Query undefined("qryNome", "Horas", "delete from Ficha where NOME = :nome", false,
                    engine.Session());
    EXPECT_THROW(undefined.ExecSQL(), EngineError);  // a parameter nobody declared
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);
}

TEST_P(QueryReadTest, ZerarDeletesEveryCardAndLeavesTheCompany) {
    for (int n = 1; n <= 3; ++n) {
        db.InsertCard(n, "Card");
    }
    db.Exec("INSERT INTO Info VALUES ('Dalvek Ltda', '22:00:00', '05:00:00')");
    // ExecSQL returns the number of rows it affected, here the three cards.
    EXPECT_EQ(q.qryZerar.ExecSQL(), 3);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM Info"), 1);
    // With the cards gone the maximum is null again, so numbering would restart at 1.
    q.qryControle.Open();
    EXPECT_TRUE(q.qryControle.FieldByName("MAX OF Controle").IsNull());
}

TEST_P(QueryReadTest, InfoReadsTheCompanyRecord) {
    db.Exec("INSERT INTO Info VALUES ('Padaria São João', '22:00:00', '05:00:00')");
    q.qryInfo.Open();
    ASSERT_EQ(q.qryInfo.FieldCount(), 3);
    EXPECT_EQ(q.qryInfo.FieldDefAt(0).name, "Nome_Empresa");
    // The size is the length in the column's declared type, counted in characters.
    EXPECT_EQ(q.qryInfo.FieldDefAt(0).size, 60);
    EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), "Padaria São João");
    EXPECT_EQ(q.qryInfo.FieldByName("P_Noturno1").Kind(), FieldKind::Time);
    EXPECT_EQ(q.qryInfo.FieldByName("P_Noturno1").AsString(), "22:00:00");
    // Lower case on purpose: field names, like parameter names, are found whatever their letter
    // case.
    EXPECT_EQ(q.qryInfo.FieldByName("p_noturno2").AsTime(), TimeValue::FromHMS(5, 0));
}

// Text columns report their declared length, and the number and time columns listed here report 0.
// "nome" in small letters checks the lookup once more.
TEST_P(QueryReadTest, FieldsTakeKindAndSizeFromTheDeclaredTypes) {
    q.qryFicha.Open();
    const struct {
        const char* name;
        FieldKind kind;
        int size;
    } cases[] = {
        {"CONTROLE", FieldKind::Integer, 0}, {"nome", FieldKind::Text, 40},
        {"MES", FieldKind::Text, 15},        {"DIA31", FieldKind::SmallInt, 0},
        {"H_DIRUNA1", FieldKind::Time, 0},   {"H_NOTURNA17", FieldKind::Time, 0},
        {"H_EXTRA31", FieldKind::Time, 0},   {"T_HDIURNA", FieldKind::Text, 15},
        {"H_NOTURNA", FieldKind::Text, 15},  {"H_MENOR", FieldKind::Text, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::Field field = q.qryFicha.FieldByName(c.name);
        EXPECT_EQ(field.Kind(), c.kind);
        EXPECT_EQ(field.Size(), c.size);
    }
    // The two lookups treat an unknown name differently: FieldIndex answers -1, FieldByName
    // throws. The column's spelling is part of the stored table, so code has to use it as it
    // stands.
    EXPECT_EQ(q.qryFicha.FieldIndex("H_DIURNA1"), -1);  // the column is H_DIRUNA1
    EXPECT_THROW(q.qryFicha.FieldByName("H_DIURNA1"), EngineError);
}

TEST_P(QueryReadTest, ValuesReadAsTextIntegerOrTime) {
    db.InsertCard(1, "Ana", "Abril");
    // T_EXTRA holds 152:40:00, more than a day, which fits because it is a text column; H_EXTRA5
    // is a time of day.
    db.Exec("UPDATE FICHA SET DIA5 = 5, H_EXTRA5 = '01:30:00', T_EXTRA = '152:40:00'");
    q.qryFicha2.Open();
    auto f = [&](const char* name) { return q.qryFicha2.FieldByName(name); };
    EXPECT_EQ(f("DIA5").AsString(), "5");
    EXPECT_EQ(f("DIA5").AsInteger(), 5);
    EXPECT_EQ(f("H_EXTRA5").AsString(), "01:30:00");
    EXPECT_EQ(f("H_EXTRA5").AsTime(), TimeValue::FromHMS(1, 30));
    EXPECT_EQ(f("T_EXTRA").AsString(), "152:40:00");
    // A text column gives no integer and a day number gives no time: the reader throws where it
    // could have returned 0.
    EXPECT_THROW(f("NOME").AsInteger(), EngineError);
    EXPECT_THROW(f("DIA5").AsTime(), EngineError);
    // Never written: null, read as empty text, 0 and midnight.
    for (const char* name : {"DIA6", "H_EXTRA6", "H_DIRUNA5", "H_NOTURNA", "H_MENOR"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f(name).IsNull());
        EXPECT_EQ(f(name).AsString(), "");
    }
    EXPECT_EQ(f("DIA6").AsInteger(), 0);
    EXPECT_EQ(f("H_EXTRA6").AsTime(), TimeValue());
    // The readers that tell null apart: the same values, nothing for null, the same refusals.
    EXPECT_EQ(f("DIA5").AsIntegerOrNull(), 5);
    EXPECT_EQ(f("H_EXTRA5").AsTimeOrNull(), TimeValue::FromHMS(1, 30));
    EXPECT_EQ(f("T_EXTRA").AsStringOrNull(), "152:40:00");
    EXPECT_EQ(f("DIA5").AsStringOrNull(), "5");
    // The plain readers turn null into 0 or midnight, which look like real values. These return
    // nullopt, so "not entered" stays distinct from zero.
    EXPECT_EQ(f("DIA6").AsIntegerOrNull(), std::nullopt);
    EXPECT_EQ(f("H_EXTRA6").AsTimeOrNull(), std::nullopt);
    EXPECT_EQ(f("H_MENOR").AsStringOrNull(), std::nullopt);
    EXPECT_THROW(f("NOME").AsIntegerOrNull(), EngineError);
    EXPECT_THROW(f("DIA5").AsTimeOrNull(), EngineError);
}

TEST_P(QueryReadTest, EndAndBeginningFollowTheMoves) {
    q.qryFicha2.Open();  // empty
    // Without rows both ends are true at once and the row number is -1, so a loop that tests Eof
    // first does not run at all.
    EXPECT_TRUE(q.qryFicha2.Eof());
    EXPECT_TRUE(q.qryFicha2.Bof());
    EXPECT_TRUE(q.qryFicha2.IsEmpty());
    EXPECT_EQ(q.qryFicha2.RecNo(), -1);
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "");
    EXPECT_EQ(q.qryFicha2.FieldByName("CONTROLE").AsInteger(), 0);  // deleting "no card" uses 0
    // Moving on an empty open query is no error, unlike moving on a closed one.
    q.qryFicha2.Last();
    EXPECT_TRUE(q.qryFicha2.Eof());
    q.qryFicha2.Close();

    for (int n = 1; n <= 3; ++n) {
        db.InsertCard(n, "Card");
    }
    Query& r = q.qryFicha2;
    r.Open();
    // Reaching the last row does not set Eof; the Next after it does, and the row number stays 2.
    // A loop testing Eof therefore still visits the last row. Prior and Bof mirror this at row 0.
    // First sets Bof at once, whereas Last leaves Eof false.
    const struct {
        const char* move;
        int recNo;
        bool eof, bof;
    } steps[] = {
        {"open", 0, false, true},  {"next", 1, false, false},    {"next", 2, false, false},
        {"next", 2, true, false},  {"next", 2, true, false},     {"first", 0, false, true},
        {"last", 2, false, false}, {"prior", 1, false, false},   {"prior", 0, false, false},
        {"prior", 0, false, true}, {"moveTo1", 1, false, false},
    };
    for (const auto& s : steps) {
        const std::string move = s.move;
        if (move == "next") {
            r.Next();
        } else if (move == "first") {
            r.First();
        } else if (move == "last") {
            r.Last();
        } else if (move == "prior") {
            r.Prior();
        } else if (move == "moveTo1") {
            r.MoveTo(1);
        }
        SCOPED_TRACE(move + " to " + std::to_string(s.recNo));
        EXPECT_EQ(r.RecNo(), s.recNo);
        // The cards are numbered from 1 and the rows from 0, so this shows that the values read
        // belong to the row the cursor reports.
        EXPECT_EQ(r.FieldByName("CONTROLE").AsInteger(), s.recNo + 1);
        EXPECT_EQ(r.Eof(), s.eof);
        EXPECT_EQ(r.Bof(), s.bof);
    }
    // Three rows have the numbers 0 to 2, so 3 is one too far.
    EXPECT_THROW(r.MoveTo(3), EngineError);

    r.Close();
    EXPECT_FALSE(r.Active());
    EXPECT_EQ(r.State(), DataSetState::Inactive);
    EXPECT_EQ(r.RecordCount(), 0);
    EXPECT_EQ(r.FieldByName("NOME").AsString(), "");  // a closed query reads null
    // Reading a field of a closed query gives null, but moving in it is refused.
    EXPECT_THROW(r.Next(), EngineError);
}

// The cursor on row 2 and the count of 3 prove that nothing was read again: a real reopening would
// find four cards and start at row 0.
TEST_P(QueryReadTest, OpeningAnOpenQueryDoesNothing) {
    for (int n = 1; n <= 3; ++n) {
        db.InsertCard(n, "Card");
    }
    q.qryFicha2.Open();
    q.qryFicha2.Last();
    db.InsertCard(4, "Card");
    q.qryFicha2.Open();
    EXPECT_EQ(q.qryFicha2.RecNo(), 2);
    EXPECT_EQ(q.qryFicha2.RecordCount(), 3);
}

TEST_P(QueryReadTest, ARowWrittenThroughOneQueryIsSeenByAnotherOnlyAfterReopening) {
    db.InsertCard(1, "Ana");
    q.qryFicha.Open();
    q.qryFicha2.Open();

    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(2);
    q.qryFicha.FieldByName("NOME").SetAsString("Bruno");
    q.qryFicha.Post();
    // Both queries share one session, and still the second does not see the new card until it is
    // reopened.
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{1}));
    q.qryFicha2.Open();
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{1}));
    reopen(q.qryFicha2);
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{1, 2}));

    // Rows written by another program, and rows deleted through a statement, likewise.
    db.InsertCard(3, "Carla");
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{1, 2}));
    reopen(q.qryFicha2);
    reopen(q.qryFicha);
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(numbersOf(q.qryFicha), (std::vector<std::int64_t>{1, 2, 3}));

    // Card 1 stays listed after this delete because its values had been read before. A row deleted
    // before it was first read comes out as null, as a later test shows.
    q.qryExcluir.ParamByName("controle").SetAsInteger(1);
    q.qryExcluir.ExecSQL();
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{1, 2, 3}));
    reopen(q.qryFicha2);
    EXPECT_EQ(numbersOf(q.qryFicha2), (std::vector<std::int64_t>{2, 3}));
}

// Plays the card page's calls in their order, so that number assignment, the pending row and the
// reopening are tested together. The new card gets 7 + 1 = 8.
TEST_P(QueryReadTest, StoringACardAsTheCardPageDoes) {
    db.InsertCard(7, "Ana");
    db.Exec("INSERT INTO Info VALUES ('Dalvek', NULL, NULL)");
    // The page is shown: the queries are opened.
    q.qryFicha.Open();
    q.qryInfo.Open();
    q.qryFicha2.Open();
    // A card is opened: a pending row numbered the highest number plus 1.
    q.qryFicha.Insert();
    // Closed and opened again so that the maximum is current; a result left open could be out of
    // date and hand out a number already taken.
    q.qryControle.Close();
    q.qryControle.Open();
    q.qryFicha.FieldByName("CONTROLE")
        .SetAsInteger(q.qryControle.FieldByName("MAX OF Controle").AsInteger() + 1);
    q.qryControle.Close();
    // The pending card belongs to qryFicha alone, so the last row of the other query is still card
    // 7.
    q.qryFicha2.Last();
    EXPECT_EQ(q.qryFicha2.FieldByName("CONTROLE").AsInteger(), 7);
    // A day is saved, then the card is finalized.
    q.qryFicha.FieldByName("NOME").SetAsString("Bruno");
    q.qryFicha.FieldByName("MES").SetAsString("Maio");
    q.qryFicha.FieldByName("DIA5").SetAsInteger(5);
    q.qryFicha.FieldByName("H_EXTRA5").SetAsTime(TimeValue::FromHMS(1, 30));
    q.qryFicha.FieldByName("H_NOTURNA5").SetAsTime(TimeValue::FromHMS(0, 45));
    q.qryFicha.FieldByName("T_EXTRA").SetAsString("01:30:00");
    // Fills in the day numbers of the whole month; DIA5 is simply set to 5 again.
    for (int n = 1; n <= 31; ++n) {
        q.qryFicha.FieldByName("DIA" + std::to_string(n)).SetAsInteger(n);
    }
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);  // still pending
    q.qryFicha.Post();
    reopen(q.qryFicha);
    reopen(q.qryFicha2);
    // Rows come by card number, so the new card, having the highest, is the last one.
    q.qryFicha2.Last();
    EXPECT_EQ(q.qryFicha2.FieldByName("CONTROLE").AsInteger(), 8);
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Bruno");
    EXPECT_EQ(q.qryFicha2.FieldByName("H_EXTRA5").AsString(), "01:30:00");
    EXPECT_EQ(q.qryFicha2.FieldByName("DIA31").AsInteger(), 31);
    EXPECT_EQ(db.Text("SELECT H_NOTURNA5 FROM FICHA WHERE CONTROLE = 8"), "00:45:00");
    // Columns that were not set have to be stored as null, not as 00:00 or empty text, so that a
    // missing entry can be told from a zero.
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA WHERE CONTROLE = 8 AND H_DIRUNA5 IS NULL AND "
                     "H_NOTURNA IS NULL AND H_EXTRA6 IS NULL"),
              1);
}

TEST_P(QueryReadTest, ManyRowsReadBackInOrderWhateverWayTheyAreVisited) {
    // One transaction around the thousand inserts; otherwise each would be committed on its own,
    // which takes far longer.
    db.Exec("BEGIN");
    // Inserted from the highest number down, so reading 1 to 1000 cannot be mere insertion order.
    for (int n = 1000; n >= 1; --n) {
        db.InsertCard(n, "Card " + std::to_string(n));
    }
    db.Exec("COMMIT");
    q.qryFicha2.Open();
    ASSERT_EQ(q.qryFicha2.RecordCount(), 1000);
    int expected = 1;
    for (q.qryFicha2.First(); !q.qryFicha2.Eof(); q.qryFicha2.Next(), ++expected) {
        ASSERT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Card " + std::to_string(expected));
    }
    // The counter goes up once more after the last row, so 1001 means exactly a thousand rows were
    // visited.
    EXPECT_EQ(expected, 1001);
    // Backwards and by jumps, past the rows kept in memory.
    for (int row : {999, 0, 743, 256, 512, 1, 998}) {
        SCOPED_TRACE(row);
        // Reads the row from afar before moving there, so both ways of reaching it are checked.
        EXPECT_EQ(std::get<std::int64_t>(q.qryFicha2.ValueAt(row, 0)), row + 1);
        q.qryFicha2.MoveTo(row);
        EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Card " + std::to_string(row + 1));
    }
    // The grid reads other rows between two reads of the current row: a row that takes the
    // current row's place among those kept in memory never changes what the current row reads.
    q.qryFicha2.MoveTo(0);
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Card 1");
    // These rows lie multiples of 256 away from row 0 and so compete for its place in memory. Card
    // 1 is read again after each one to show that the current row still holds its own values.
    for (int row : {256, 512, 768}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::get<std::string>(q.qryFicha2.ValueAt(row, 1)),
                  "Card " + std::to_string(row + 1));
        EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Card 1");
    }
}

TEST_P(QueryReadTest, RowsAddedElsewhereStayUnseenAndFarApartNumbersReadRight) {
    // Card numbers 256 apart share a place among the rows kept in memory.
    for (int n : {1, 5, 257, 513, 514, 100000}) {
        db.InsertCard(n, "Card " + std::to_string(n));
    }
    // Opened before the intruders are written: the six numbers found now are the ones the query
    // has to keep to.
    q.qryFicha2.Open();
    // The new numbers fall in the gaps between the old ones. Fetching by a range of numbers
    // instead of the known six would pick them up, and 2 and 258 also share a place with 514.
    for (int n : {2, 258, 600, 99999}) {
        db.InsertCard(n, "Intruder");
    }
    const std::vector<int> expected = {1, 5, 257, 513, 514, 100000};
    // The second pass repeats the reads after rows have pushed one another out of memory, which
    // the first pass alone might not show.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::string> names;
        for (q.qryFicha2.First(); !q.qryFicha2.Eof(); q.qryFicha2.Next()) {
            names.push_back(q.qryFicha2.FieldByName("NOME").AsString());
        }
        ASSERT_EQ(names.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(names[i], "Card " + std::to_string(expected[i]));
        }
    }
    for (int row : {5, 2, 0, 3, 1, 4}) {
        EXPECT_EQ(std::get<std::int64_t>(q.qryFicha2.ValueAt(row, 0)), expected[row]);
    }
}

TEST_P(QueryReadTest, ARowDeletedElsewhereWhileOpenReadsAsNullNeverAsAnother) {
    for (int n = 1; n <= 3; ++n) {
        db.InsertCard(n, "Card " + std::to_string(n));
    }
    q.qryFicha2.Open();
    db.Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Card 1");
    // Card 2 keeps its place as row 1 but reads as null. Were it skipped, the row numbers after it
    // would shift and card 3 would appear where card 2 was.
    q.qryFicha2.Next();
    EXPECT_TRUE(q.qryFicha2.FieldByName("CONTROLE").IsNull());
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "");
    q.qryFicha2.Next();
    EXPECT_EQ(q.qryFicha2.FieldByName("NOME").AsString(), "Card 3");
}

TEST_P(QueryReadTest, ALiveQueryMustReadTheRowsOfOneTable) {
    // Max gives a computed value that belongs to no single row, so there would be nothing to write
    // an edit back to. A live query is therefore refused on opening and stays inactive.
    Query live("qryMax", "Horas", "Select Max(Controle) from Ficha", true, engine.Session());
    EXPECT_THROW(live.Open(), EngineError);
    EXPECT_FALSE(live.Active());
    q.qryControle.Open();
    EXPECT_THROW(q.qryControle.Edit(), EngineError);  // not live: read-only
    q.qryFicha2.Open();
    EXPECT_THROW(q.qryFicha2.Insert(), EngineError);
    // The refused Insert has not disturbed the query, which is still browsing.
    EXPECT_EQ(q.qryFicha2.State(), DataSetState::Browse);
}

TEST_P(QueryReadTest, OpenNeverRunsAStatementThatChangesTheTables) {
    db.InsertCard(1, "Ana");
    // The statement deletes cards, so Open has to refuse it before it runs; the card counted below
    // proves that it did not.
    EXPECT_THROW(q.qryZerar.Open(), EngineError);
    EXPECT_FALSE(q.qryZerar.Active());
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);
}

TEST_P(QueryReadTest, StatementsRunOneAtATime) {
    db.InsertCard(1, "Ana");
    // The text is refused as a whole: not even its first statement runs, so the card and the Info
    // table are both still there.
    Query two("qryDois", "Horas", "delete from Ficha; drop table Info", false, engine.Session());
    EXPECT_THROW(two.ExecSQL(), EngineError);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);
    // Each engine lists its tables in its own catalogue. PostgreSQL folds unquoted names to small
    // letters, hence 'info' there.
    EXPECT_EQ(db.Int(GetParam() == Engine::Sqlite
                         ? "SELECT count(*) FROM sqlite_schema WHERE name = 'Info'"
                         : "SELECT count(*) FROM pg_catalog.pg_tables WHERE tablename = 'info'"),
              1);
    Query select("qrySelect", "Horas", "select * from Ficha", false, engine.Session());
    // The counterpart of Open refusing a delete: ExecSQL refuses a statement that returns rows.
    EXPECT_THROW(select.ExecSQL(), EngineError);
}

// A stream of the named columns gives every row once, in order, past the batches a server
// sends, then nothing; the rows are those of the one read begun when it opened.
TEST_P(QueryReadTest, AStreamGivesTheNamedColumnsOfEveryRowOnceInOrder) {
    // The cards get the numbers 1 to 2345 and names ending in their number, which lets the loop
    // check each row against its counter.
    db.InsertCards(2345);
    const data::QueryText text{"qryLeitura",
                               "SELECT CONTROLE, NOME, MES FROM FICHA ORDER BY "
                               "CONTROLE",
                               {}};
    std::unique_ptr<data::RowStream> rows =
        engine.Session().Connect(data::kAliasHoras)->Stream(text);
    // The columns are known before the first row is fetched, with kinds and sizes as a query
    // reports them.
    const auto& fields = rows->Fields()->defs;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "CONTROLE");
    EXPECT_EQ(fields[0].kind, FieldKind::Integer);
    EXPECT_EQ(fields[1].name, "NOME");
    EXPECT_EQ(fields[1].kind, FieldKind::Text);
    EXPECT_EQ(fields[1].size, 40);
    std::int64_t expected = 0;
    // Next returns a pointer to the row, or null at the end. The loop finishes with each row
    // before asking for the next.
    while (const data::Row* row = rows->Next()) {
        ++expected;
        ASSERT_EQ(std::get<std::int64_t>((*row)[0]), expected);
        ASSERT_EQ(std::get<std::string>((*row)[1]),
                  "Funcionário número " + std::to_string(expected));
        // By row 10 the read is under way. Card 2000, deleted here, still comes in its turn and
        // card 5000 does not, so the count remains 2345.
        if (expected == 10) {
            db.InsertCard(5000, "Depois");  // another copy writes meanwhile
            db.Exec("DELETE FROM FICHA WHERE CONTROLE = 2000");
        }
    }
    EXPECT_EQ(expected, 2345);
    // Asking once more after the end gives null again, not an error or a fresh start.
    EXPECT_EQ(rows->Next(), nullptr);
}

// A stream left before its end lets go of the database, and one that would change the tables
// never opens.
TEST_P(QueryReadTest, AStreamLeftBeforeItsEndLeavesTheDatabaseToTheOthers) {
    db.InsertCards(1500);
    std::shared_ptr<data::Database> database = engine.Session().Connect(data::kAliasHoras);
    {
        // The stream lives only in this block and is destroyed after one of 1500 rows. The insert
        // that follows has to succeed, which shows that the abandoned read holds nothing back.
        auto rows = database->Stream({"qryLeitura", "SELECT NOME FROM FICHA", {}});
        ASSERT_NE(rows->Next(), nullptr);
    }
    q.qryFicha.Open();
    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(1501);
    q.qryFicha.Post();
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1501);
    q.qryFicha.Close();
    // Refused when the stream is asked for, before any row is fetched, and the count below shows
    // that nothing was deleted.
    EXPECT_THROW(database->Stream({"qryZerar", "DELETE FROM FICHA", {}}), EngineError);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1501);
}

// Runs the suite on both engines, with the engine's name in each test's name.
INSTANTIATE_TEST_SUITE_P(BothEngines, QueryReadTest,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
