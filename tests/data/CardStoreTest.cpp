// The card store, on both engines: deleting and clearing from a list that may be stale (only
// the cards the list showed go, matched by their number and stored content, while another copy
// of the program writes the same table); what they remove is kept (DeletedCardsTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "data/EngineError.h"
#include "data/Query.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/cards/CardStore.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"

using data::ListedCard;
using testsupport::Engine;

namespace {

class CardStore : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        other->InsertCard(1, "Um", "Março");
        other->InsertCard(2, "Segundo", "Março");
        other->InsertCard(3, "Três", "Abril");
        ReadList();
    }

    bool OnServer() const { return GetParam() == Engine::Server; }

    // The list read again as the window reads it: the store told first.
    void ReadList() {
        list.Close();
        store->ListAboutToBeRead();
        list.Open();
    }

    ListedCard Listed(int row) { return data::listedCardAt(list, row); }
    std::vector<ListedCard> AllListed() { return data::listedCards(list); }

    std::vector<std::int64_t> Stored() {
        return other->Ints("SELECT CONTROLE FROM FICHA ORDER BY 1");
    }

    bool Delete(const ListedCard& card) { return store->DeleteAsListed(card, data::localNow()); }
    data::ClearResult Clear(const std::vector<ListedCard>& listed, bool* asked = nullptr,
                            bool* beforeDeleting = nullptr) {
        return store->ClearAsListed(
            [&] {
                if (asked) {
                    *asked = true;
                }
                return listed;
            },
            data::localNow(),
            [&] {
                if (beforeDeleting) {
                    *beforeDeleting = true;
                }
            });
    }

    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();  // another copy
    data::Query list{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                     false, engine.Session()};
    std::unique_ptr<data::CardStore> store =
        data::openCardStore(engine.Session(), data::kAliasHoras, 30);
};

TEST_P(CardStore, DeletesTheCardAsListedAndNoOther) {
    EXPECT_TRUE(Delete(Listed(1)));
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 3}));
}

TEST_P(CardStore, AStaleListDeletesNothingWhenAnotherCardTookTheNumber) {
    const ListedCard segundo = Listed(1);
    // The other copy deletes "Segundo" and stores "Terceiro", which takes number 2 again.
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
    other->InsertCard(2, "Terceiro", "Março");

    EXPECT_FALSE(Delete(segundo));
    EXPECT_EQ(other->Text("SELECT NOME FROM FICHA WHERE CONTROLE = 2"), "Terceiro");

    // Listed afresh, the card is the one shown, and goes.
    ReadList();
    EXPECT_TRUE(Delete(Listed(1)));
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 3}));
}

TEST_P(CardStore, ACardChangedOrDeletedSinceItWasListedStays) {
    const ListedCard um = Listed(0);
    const ListedCard tres = Listed(2);
    other->Exec("UPDATE FICHA SET T_EXTRA = '01:00:00' WHERE CONTROLE = 1");
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 3");
    EXPECT_FALSE(Delete(um));
    EXPECT_FALSE(Delete(tres));
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2}));
}

TEST_P(CardStore, ClearingKeepsWhatAnotherCopyStoredOrChangedSinceTheList) {
    const std::vector<ListedCard> listed = AllListed();
    other->InsertCard(4, "Finalizado agora", "Maio");
    other->Exec("UPDATE FICHA SET NOME = 'Segundo Silva' WHERE CONTROLE = 2");

    bool beforeDeleting = false;
    const data::ClearResult result = Clear(listed, nullptr, &beforeDeleting);
    EXPECT_TRUE(beforeDeleting);
    EXPECT_EQ(result.deleted, 2);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{2, 4}));

    const data::ClearResult again = Clear({});
    EXPECT_EQ(again.deleted, 0);
    EXPECT_EQ(again.kept, 2);
}

// The clearing by what the list read: every card at once while the database is as the list read
// it, else only the listed cards, as the list shows them when the clearing asks. A file tells by
// its stamp, which sees a write of any other connection and one of this connection through
// another query, of any table; a server by the card table's change counter, which any write of
// FICHA moves (also one that leaves it as it was) and no other table's.
TEST_P(CardStore, ClearingAtOnceOnlyWhileNothingWasWrittenSinceTheListWasRead) {
    const struct {
        const char* name;
        std::function<void()> afterTheList;
        bool atOnceOnFile, atOnceOnServer;
        int deleted;
        std::vector<std::int64_t> left;
    } cases[] = {
        {"nothing written", [] {}, true, true, 3, {}},
        {"another copy stored a card",
         [this] { other->InsertCard(4, "Finalizado agora", "Maio"); },
         false,
         false,
         3,
         {4}},
        {"another copy changed a card",
         [this] { other->Exec("UPDATE FICHA SET T_EXTRA = '01:00:00' WHERE CONTROLE = 2"); },
         false,
         false,
         2,
         {2}},
        {"another copy stored a card and deleted it again",
         [this] {
             other->InsertCard(4, "Finalizado agora", "Maio");
             other->Exec("DELETE FROM FICHA WHERE CONTROLE = 4");
         },
         false,
         false,
         3,
         {}},
        {"this copy stored the company",
         [this] {
             data::Query info("qryInfo", data::kAliasHoras, "Select * from Info", true,
                              engine.Session());
             info.Open();
             info.Edit();
             info.FieldByName("Nome_Empresa").SetAsString("ACME");
             info.Post();
         },
         false,
         true,
         3,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->Exec("DELETE FROM FICHA");
        other->Exec("DELETE FROM Info");
        for (int n : {1, 2, 3}) {
            other->InsertCard(n, "Cartão " + std::to_string(n));
        }
        ReadList();
        const std::vector<ListedCard> listed = AllListed();
        c.afterTheList();
        bool asked = false;
        const data::ClearResult result = Clear(listed, &asked);
        EXPECT_EQ(asked, !(OnServer() ? c.atOnceOnServer : c.atOnceOnFile));
        EXPECT_EQ(result.deleted, c.deleted);
        EXPECT_EQ(result.kept, static_cast<int>(c.left.size()));
        EXPECT_EQ(Stored(), c.left);
    }
}

TEST_P(CardStore, ALockedTableFailsWithNothingDeleted) {
    const ListedCard um = Listed(0);
    // The other copy holds a write to the cards that it has not committed.
    other->Exec(OnServer() ? "BEGIN" : "BEGIN IMMEDIATE");
    if (OnServer()) {
        other->Exec("SELECT * FROM FICHA FOR UPDATE");
    }
    EXPECT_THROW(Delete(um), data::EngineError);
    EXPECT_THROW(Clear({um}), data::EngineError);
    other->Exec("ROLLBACK");
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2, 3}));
}

// A draft's card, stored: under the draft's number or a later one, with the draft's name,
// month and days; a card that differs in any of them is not the draft's.
TEST_P(CardStore, TellsWhetherADraftsCardIsStored) {
    other->Exec("DELETE FROM FICHA");
    other->InsertCard(4, "Outra", "Março");
    other->InsertCard(5, "Fábio", "Março");
    other->Exec("UPDATE FICHA SET DIA3 = 3, H_EXTRA3 = '01:30:00', H_NOTURNA3 = '00:00:00', "
                "DIA7 = 7, H_EXTRA7 = '00:00:00', H_NOTURNA7 = '02:00:00' WHERE CONTROLE = 5");
    calc::CardDraft draft;
    draft.controle = 4;
    draft.nome = "Fábio";
    draft.mes = "Março";
    draft.days = {{3, calc::TimeValue::FromHMS(1, 30), {}},
                  {7, {}, calc::TimeValue::FromHMS(2, 0)}};
    EXPECT_TRUE(store->HoldsDraftsCard(draft));
    const auto changed = [&](const std::function<void(calc::CardDraft&)>& change) {
        calc::CardDraft d = draft;
        change(d);
        return store->HoldsDraftsCard(d);
    };
    EXPECT_FALSE(changed([](calc::CardDraft& d) { d.controle = 6; }));
    EXPECT_FALSE(changed([](calc::CardDraft& d) { d.mes = "Abril"; }));
    EXPECT_FALSE(changed([](calc::CardDraft& d) { d.days.pop_back(); }));
    EXPECT_FALSE(changed([](calc::CardDraft& d) { d.days[0].extra = {}; }));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CardStore,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// ---- The SQLite file ------------------------------------------------------------------------

class FileCardStore : public CardStore {};

// The pages a clearing empties are given back without being zeroed one by one: the log gets the
// copy of the cards among the deleted and the few pages that change, not a second copy of the
// whole table (SQLite built with SECURE_DELETE would write every page of it).
TEST_P(FileCardStore, ClearingManyCardsWritesLittleToTheLog) {
    other->Exec(
        "WITH RECURSIVE n(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
        "INSERT INTO FICHA (CONTROLE, NOME, MES, T_EXTRA) "
        "SELECT x, printf('Funcionário %040d', x), 'Março', printf('%0200d', x) FROM n");
    other->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    ReadList();
    const data::ClearResult result = Clear({});
    EXPECT_EQ(result.deleted, 3000);
    EXPECT_TRUE(Stored().empty());
    const auto file = engine.Folder().DatabaseFile();
    const auto table = std::filesystem::file_size(file);
    auto log = file;
    log += "-wal";
    EXPECT_GT(table, 1000u * 1000u);
    EXPECT_EQ(other->Int("SELECT count(*) FROM FICHA_EXCLUIDA"), 3000);
    // One copy of the cards (about the table's size), not two.
    EXPECT_LT(std::filesystem::file_size(log), table * 3 / 2);
}

INSTANTIATE_TEST_SUITE_P(File, FileCardStore, ::testing::Values(Engine::Sqlite),
                         [](const auto& info) { return testsupport::engineName(info.param); });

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
