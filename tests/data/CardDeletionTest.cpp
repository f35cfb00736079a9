// Deleting from a list that may be stale: only the card the list showed goes, matched by its
// number and its stored content, while another copy of the program writes the same table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "data/cards/Backups.h"
#include "data/cards/CardDeletion.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/Query.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

using data::ListedCard;
using testsupport::RawDatabase;

namespace {

class CardDeletion : public ::testing::Test {
  protected:
    void SetUp() override {
        other.InsertCard(1, "Um", "Março");
        other.InsertCard(2, "Segundo", "Março");
        other.InsertCard(3, "Três", "Abril");
        list.Open();
    }

    // The list's row as this copy shows it, the way the card list reads it.
    ListedCard Listed(int row) {
        data::CardFingerprint fingerprint;
        for (int f = 0; f < list.FieldCount(); ++f) {
            fingerprint.Add(list.FieldDefAt(f).name, list.ValueAt(row, f));
        }
        return {std::get<std::int64_t>(list.ValueAt(row, 0)), fingerprint.Sum()};
    }

    std::vector<std::int64_t> Stored() {
        return other.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1");
    }

    data::Connection& Writer() {
        connection = safety::sqliteConnection(folder.Session(), data::kAliasHoras, true);
        return *connection;
    }

    testsupport::TempDataFolder folder;
    RawDatabase other{folder.DatabaseFile()};  // another copy of the program
    data::Query list{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                     false, folder.Session()};
    std::shared_ptr<data::Connection> connection;
};

TEST_F(CardDeletion, DeletesTheCardAsListedAndNoOther) {
    EXPECT_TRUE(data::deleteCardAsListed(Writer(), Listed(1)));
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(CardDeletion, AStaleListDeletesNothingWhenAnotherCardTookTheNumber) {
    const ListedCard segundo = Listed(1);
    // The other copy deletes "Segundo" and stores "Terceiro", which takes number 2 again.
    other.Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
    other.InsertCard(2, "Terceiro", "Março");

    EXPECT_FALSE(data::deleteCardAsListed(Writer(), segundo));
    EXPECT_EQ(other.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 2"), "Terceiro");

    // Listed afresh, the card is the one shown, and goes.
    list.Close();
    list.Open();
    EXPECT_TRUE(data::deleteCardAsListed(Writer(), Listed(1)));
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(CardDeletion, ACardChangedOrDeletedSinceItWasListedStays) {
    const ListedCard um = Listed(0);
    const ListedCard tres = Listed(2);
    other.Exec("UPDATE FICHA SET T_EXTRA = '01:00:00' WHERE CONTROLE = 1");
    other.Exec("DELETE FROM FICHA WHERE CONTROLE = 3");
    EXPECT_FALSE(data::deleteCardAsListed(Writer(), um));
    EXPECT_FALSE(data::deleteCardAsListed(Writer(), tres));
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(CardDeletion, ClearingKeepsWhatAnotherCopyStoredOrChangedSinceTheList) {
    const std::vector<ListedCard> listed{Listed(0), Listed(1), Listed(2)};
    other.InsertCard(4, "Finalizado agora", "Maio");
    other.Exec("UPDATE FICHA SET NOME = 'Segundo Silva' WHERE CONTROLE = 2");

    const data::ClearResult result = data::clearListedCards(Writer(), listed);
    EXPECT_EQ(result.deleted, 2);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{2, 4}));

    const data::ClearResult again = data::clearListedCards(Writer(), {});
    EXPECT_EQ(again.deleted, 0);
    EXPECT_EQ(again.kept, 2);
}

// The clearing by the list's stamp: every card at once while the database is as the list read
// it, else only the listed cards. The stamp sees a write of any other connection, and one of
// this connection through another query.
TEST_F(CardDeletion, ClearingAtOnceOnlyWhileNothingWasWrittenSinceTheListWasRead) {
    const struct {
        const char* name;
        std::function<void()> afterTheList;
        bool atOnce;
        std::vector<std::int64_t> left;
    } cases[] = {
        {"nothing written", [] {}, true, {}},
        {"another copy stored a card",
         [this] { other.InsertCard(4, "Finalizado agora", "Maio"); },
         false,
         {4}},
        {"this copy stored the company",
         [this] {
             data::Query info("qryInfo", data::kAliasHoras, "Select * from Info", true,
                              folder.Session());
             info.Open();
             info.Edit();
             info.FieldByName("Nome_Empresa").SetAsString("ACME");
             info.Post();
         },
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other.Exec("DELETE FROM FICHA");
        other.Exec("DELETE FROM Info");
        for (int n : {1, 2, 3}) {
            other.InsertCard(n, "Cartão " + std::to_string(n));
        }
        list.Close();
        const data::ReadStamp stamp =
            data::readStamp(safety::sqliteConnection(folder.Session(), data::kAliasHoras, false));
        list.Open();
        const std::vector<ListedCard> listed = data::listedCards(list);
        c.afterTheList();
        bool asked = false;
        const data::ClearResult result = data::clearCardsAsListed(Writer(), stamp, [&] {
            asked = true;
            return listed;
        });
        EXPECT_EQ(asked, !c.atOnce);
        EXPECT_EQ(result.deleted, 3);
        EXPECT_EQ(result.kept, static_cast<int>(c.left.size()));
        EXPECT_EQ(Stored(), c.left);
    }
}

// When the database changes only once a backup has begun to read it, the backup holds the cards
// as listed: clearing by it keeps the card stored after the list.
TEST_F(CardDeletion, ClearingByTheBackupKeepsWhatWasStoredAfterItsRead) {
    const data::ReadStamp stamp =
        data::readStamp(safety::sqliteConnection(folder.Session(), data::kAliasHoras, false));
    data::Backups backups(folder.DatabaseFile());
    const data::BackupFile backup =
        backups.Take(data::localNow(),
                     {nullptr, [&] { other.InsertCard(4, "Finalizado durante a cópia", "Maio"); }});
    const data::ClearResult result = data::clearCardsAsListed(Writer(), stamp, [&] {
        return data::storedCards(*data::Connection::OpenReadOnly(backup.path));
    });
    EXPECT_EQ(result.deleted, 3);
    EXPECT_EQ(result.kept, 1);
    EXPECT_EQ(Stored(), std::vector<std::int64_t>{4});
}

// The pages a clearing empties are given back without being zeroed one by one: the log gets the
// few pages that change, not a copy of the whole table (SQLite built with SECURE_DELETE would
// write every page of it).
TEST_F(CardDeletion, ClearingManyCardsWritesLittleToTheLog) {
    other.Exec(
        "WITH RECURSIVE n(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
        "INSERT INTO FICHA (CONTROLE, NOME, MES, T_EXTRA) "
        "SELECT x, printf('Funcionário %040d', x), 'Março', printf('%0200d', x) FROM n");
    other.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    list.Close();
    const data::ReadStamp stamp =
        data::readStamp(safety::sqliteConnection(folder.Session(), data::kAliasHoras, false));
    list.Open();
    const data::ClearResult result =
        data::clearCardsAsListed(Writer(), stamp, [] { return std::vector<ListedCard>{}; });
    EXPECT_EQ(result.deleted, 3000);
    EXPECT_TRUE(Stored().empty());
    const auto table = std::filesystem::file_size(folder.DatabaseFile());
    auto log = folder.DatabaseFile();
    log += "-wal";
    EXPECT_GT(table, 1000u * 1000u);
    EXPECT_LT(std::filesystem::file_size(log), table / 10);
}

TEST_F(CardDeletion, ALockedDatabaseFailsWithNothingDeleted) {
    const ListedCard um = Listed(0);
    other.Exec("BEGIN IMMEDIATE");
    EXPECT_THROW(data::deleteCardAsListed(Writer(), um), data::EngineError);
    EXPECT_THROW(data::clearListedCards(Writer(), {um}), data::EngineError);
    other.Exec("ROLLBACK");
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(CardFingerprint, TellsApartEveryDifferenceOfValueKindOrColumn) {
    const auto of = [](std::vector<std::pair<const char*, data::Value>> row) {
        data::CardFingerprint f;
        for (const auto& [name, value] : row) {
            f.Add(name, value);
        }
        return f.Sum();
    };
    const std::uint64_t base = of({{"CONTROLE", std::int64_t{2}}, {"NOME", std::string("Ana")}});
    EXPECT_EQ(of({{"controle", std::int64_t{2}}, {"Nome", std::string("Ana")}}), base);
    for (const auto& different : std::vector<std::vector<std::pair<const char*, data::Value>>>{
             {{"CONTROLE", std::int64_t{2}}, {"NOME", std::string("Ana ")}},
             {{"CONTROLE", std::string("2")}, {"NOME", std::string("Ana")}},
             {{"CONTROLE", std::int64_t{2}}, {"NOME", std::monostate{}}},
             {{"CONTROLE", std::int64_t{2}}, {"MES", std::string("Ana")}},
             {{"CONTROLE", std::int64_t{2}}, {"NOME", std::string("An")}, {"A", std::string("a")}},
             {{"CONTROLE", std::int64_t{2}}}}) {
        EXPECT_NE(of(different), base);
    }
    EXPECT_NE(of({{"NOME", std::string()}}), of({{"NOME", std::monostate{}}}));
}

}  // namespace
