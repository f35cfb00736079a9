// How the card queries list their rows: from the count and the ends of the card numbers when the
// numbers have no gap, from one pass over them otherwise, with or without the index of the
// numbers, and for a large table when first needed, as it stood when it opened; and how the
// program's own deletes, stores and clearings are taken into the lists in place, while another copy
// of the program writes the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/cards/CardDeletion.h"
#include "data/cards/CardStore.h"
#include "data/cards/Backups.h"
#include "data/Schema.h"
#include "data/StandardQueries.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

using data::Query;
using testsupport::RawDatabase;
using Numbers = std::vector<std::int64_t>;

namespace {

class CardListing : public ::testing::Test {
  protected:
    void Store(const Numbers& numbers) {
        other.Exec("BEGIN");
        for (const std::int64_t n : numbers) {
            other.InsertCard(n, "Card " + std::to_string(n));
        }
        other.Exec("COMMIT");
    }

    // The numbers a query lists, read row by row from the first, and its count.
    static Numbers Listed(Query& query) {
        Numbers numbers;
        for (query.First(); !query.Eof(); query.Next()) {
            numbers.push_back(query.FieldByName("CONTROLE").AsInteger());
        }
        EXPECT_EQ(query.RecordCount(), static_cast<int>(numbers.size()));
        return numbers;
    }

    static Numbers Reopened(Query& query) {
        query.Close();
        query.Open();
        return Listed(query);
    }

    Numbers Stored() { return other.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"); }

    void Delete(std::int64_t controle) {
        q.qryExcluir.ParamByName("controle").SetAsInteger(controle);
        q.qryExcluir.ExecSQL();
    }

    // Stores a card through the live query, as finalizing does.
    void Post(std::int64_t controle) {
        q.qryFicha.Open();
        q.qryFicha.Insert();
        q.qryFicha.FieldByName("CONTROLE").SetAsInteger(controle);
        q.qryFicha.FieldByName("NOME").SetAsString("Posted " + std::to_string(controle));
        q.qryFicha.Post();
        q.qryFicha.Close();
    }

    testsupport::TempDataFolder folder;
    RawDatabase other{folder.DatabaseFile()};  // another copy of the program, or a tool
    data::StandardQueries q{folder.Session()};
};

TEST_F(CardListing, ListsEveryCardInOrderWithOrWithoutGapsAndWithOrWithoutTheIndex) {
    struct Case {
        const char* what;
        int numberedFromOne;  // cards 1, 2, ... this many
        Numbers more;
        Numbers deleted;
    };
    const Case cases[] = {
        {"numbered from one, none deleted", 200, {}, {}},
        {"the first, a middle and the last deleted", 200, {}, {1, 100, 200}},
        {"far apart", 200, {100000, 2000000000}, {}},
        {"only one", 1, {}, {}},
    };
    for (const bool withIndex : {true, false}) {
        if (!withIndex) {
            other.Exec(std::string("DROP INDEX ") + data::kCardKeyIndex);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withIndex ? ", with the index" : ", without it"));
            other.Exec("DELETE FROM FICHA");
            Numbers stored = c.more;
            for (std::int64_t n = 1; n <= c.numberedFromOne; ++n) {
                stored.push_back(n);
            }
            Store(stored);
            for (const std::int64_t n : c.deleted) {
                other.Exec("DELETE FROM FICHA WHERE CONTROLE = " + std::to_string(n));
            }
            for (Query* query : {&q.qryFicha, &q.qryFicha2}) {
                EXPECT_EQ(Reopened(*query), Stored()) << query->Name();
                query->Last();
                EXPECT_EQ(query->FieldByName("CONTROLE").AsInteger(), Stored().back());
                EXPECT_EQ(query->FieldByName("NOME").AsString(),
                          "Card " + std::to_string(Stored().back()));
            }
        }
    }
    other.Exec("DELETE FROM FICHA");
    EXPECT_EQ(Reopened(q.qryFicha2), Numbers{});
    EXPECT_TRUE(q.qryFicha2.Eof() && q.qryFicha2.Bof());
}

// The program's own deletes and stores are taken into the list in place; what another copy
// wrote meanwhile is seen as well once the list is opened again, and never before.
TEST_F(CardListing, OwnDeletesAndStoresAreListedAndSoIsWhatAnotherCopyWroteMeanwhile) {
    Store({1, 2, 3, 4, 5, 6});
    Query held{"qryHeld", data::kAliasHoras, "Select * from Ficha\norder by Controle", false,
               folder.Session()};
    held.Open();
    q.qryFicha2.Open();
    q.qryFicha2.Last();

    Delete(6);  // the list's current, last row
    EXPECT_EQ(Reopened(q.qryFicha2), (Numbers{1, 2, 3, 4, 5}));
    q.qryFicha2.Last();
    EXPECT_EQ(q.qryFicha2.FieldByName("CONTROLE").AsInteger(), 5);
    Delete(3);
    Delete(1);
    EXPECT_EQ(Reopened(q.qryFicha2), (Numbers{2, 4, 5}));
    Post(6);
    EXPECT_EQ(Reopened(q.qryFicha2), (Numbers{2, 4, 5, 6}));

    // Another copy writes between this copy's opening and its delete, and between its delete
    // and its reopening.
    other.InsertCard(7, "Card 7");
    other.Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
    EXPECT_EQ(Listed(q.qryFicha2), (Numbers{2, 4, 5, 6})) << "seen before the reopening";
    Delete(4);
    other.InsertCard(3, "Card 3");
    EXPECT_EQ(Reopened(q.qryFicha2), (Numbers{3, 5, 6, 7}));
    EXPECT_EQ(Stored(), (Numbers{3, 5, 6, 7}));

    // A query left open from the start still lists what it listed then: the deleted cards
    // read as empty rows, the new ones are not there.
    EXPECT_EQ(held.RecordCount(), 6);
    held.MoveTo(0);
    EXPECT_TRUE(held.FieldByName("CONTROLE").IsNull());
    held.MoveTo(2);
    EXPECT_EQ(held.FieldByName("NOME").AsString(), "Card 3");
    held.MoveTo(5);
    EXPECT_EQ(held.FieldByName("NOME").AsString(), "Posted 6");
    EXPECT_EQ(Reopened(held), (Numbers{3, 5, 6, 7}));
}

TEST_F(CardListing, ClearingsAndManyDeletesAtOnceLeaveTheRightLists) {
    Numbers numbers;
    for (std::int64_t n = 1; n <= 300; ++n) {
        numbers.push_back(n);
    }
    Store(numbers);
    q.qryFicha2.Open();

    // Every listed card with an even number, in one transaction, as a clearing does.
    std::vector<data::ListedCard> even;
    for (int row = 1; row < q.qryFicha2.RecordCount(); row += 2) {
        data::CardFingerprint fingerprint;
        for (int f = 0; f < q.qryFicha2.FieldCount(); ++f) {
            fingerprint.Add(q.qryFicha2.FieldDefAt(f).name, q.qryFicha2.ValueAt(row, f));
        }
        even.push_back({std::get<std::int64_t>(q.qryFicha2.ValueAt(row, 0)), fingerprint.Sum()});
    }
    const data::ClearResult cleared =
        data::openCardStore(folder.Session(), data::kAliasHoras, 30)
            ->ClearAsListed([&] { return even; }, data::localNow(), {});
    EXPECT_EQ(cleared.deleted, 150);
    EXPECT_EQ(Reopened(q.qryFicha2), Stored());
    EXPECT_EQ(q.qryFicha2.RecordCount(), 150);

    q.qryZerar.ExecSQL();
    EXPECT_EQ(Reopened(q.qryFicha2), Numbers{});
    Post(1);
    Post(2);
    EXPECT_EQ(Reopened(q.qryFicha2), (Numbers{1, 2}));
}

// A large table (its card numbers tens of thousands apart) is not counted when it opens, but
// when first needed: it is still listed as it stood at its opening, whatever another copy wrote
// in between, and its own store is listed in place.
TEST_F(CardListing, ALargeTableCountedWhenFirstNeededIsListedAsItStoodWhenItOpened) {
    Store({1, 2, 3, 50000});
    q.qryFicha.Open();
    other.InsertCard(4, "Card 4");
    other.Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
    other.InsertCard(60000, "Card 60000");
    EXPECT_EQ(Listed(q.qryFicha), (Numbers{1, 0, 3, 50000})) << "the deleted card reads as empty";
    q.qryFicha.Last();
    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(70000);
    q.qryFicha.Post();
    EXPECT_EQ(Listed(q.qryFicha), (Numbers{1, 0, 3, 50000, 70000}));
    EXPECT_EQ(Reopened(q.qryFicha), (Numbers{1, 3, 4, 50000, 60000, 70000}));

    // Nothing written in between: the same, through the read of its own.
    q.qryFicha.Close();
    q.qryFicha.Open();
    EXPECT_EQ(q.qryFicha.FieldByName("CONTROLE").AsInteger(), 1);
    EXPECT_EQ(q.qryFicha.RecordCount(), 6);
}

// The read a large table holds until it is counted ends when the card list, opened meanwhile,
// counts the same state of the table: another copy can then fold the write-ahead log back into
// the file. A file outside the write-ahead log is never held, so the writes of others go on.
TEST_F(CardListing, TheReadALargeTableHoldsEndsWithTheCardListAndKeepsNoWriteOut) {
    Store({1, 50000});
    const auto truncatingCheckpointBusy = [this] {
        return other.Int("PRAGMA wal_checkpoint(TRUNCATE)").value_or(-1);
    };
    other.InsertCard(2, "Card 2");
    q.qryFicha.Open();  // its read of its own holds what the log held then
    other.InsertCard(3, "Card 3");
    EXPECT_EQ(truncatingCheckpointBusy(), 1);
    // The card list, as the window opens it: counted at once, when its grid is told.
    q.qryFicha2.Close();
    q.qryFicha2.Open();
    EXPECT_EQ(q.qryFicha2.RecordCount(), 4);
    q.qryFicha.Close();
    q.qryFicha.Open();
    q.qryFicha2.Close();
    q.qryFicha2.Open();
    EXPECT_EQ(q.qryFicha2.RecordCount(), 4);
    EXPECT_EQ(truncatingCheckpointBusy(), 0) << "the read of qryFicha was not let go";
    EXPECT_EQ(Listed(q.qryFicha), (Numbers{1, 2, 3, 50000}));

    q.qryFicha.Close();
    q.qryFicha2.Close();
    folder.Session().Close();
    other.Exec("PRAGMA journal_mode = DELETE");
    q.qryFicha.Open();
    other.InsertCard(4, "Card 4");  // would wait for the held read, then fail
    EXPECT_EQ(Listed(q.qryFicha), (Numbers{1, 2, 3, 50000}));
    EXPECT_EQ(Reopened(q.qryFicha), (Numbers{1, 2, 3, 4, 50000}));
}

}  // namespace
