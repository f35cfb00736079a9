// The deleted cards, on both engines: a deleted card and a cleared table kept whole, with their
// year and days, and brought back whole, under their own numbers or the next free one; a card
// brought back never twice; the batches listed while their time lasts, removed by the purge in
// small transactions once it is over; no delete without its kept tables; two copies deleting and
// bringing back at once never lose or double a card; on a server, a clearing beside another
// copy's delete, correction, bringing back, import or finalize held open, in either order,
// never waits in a circle and keeps what the other wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "data/EngineError.h"
#include "data/Query.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/TableShape.h"
#include "data/cards/CardStore.h"
#include "data/cards/DeletedCards.h"
#include "data/cards/PgDeletedCards.h"
#include "tests/support/pg/EngineFolder.h"

using data::DeletedBatch;
using data::DeletedCard;
using data::ListedCard;
using testsupport::Engine;
using namespace std::chrono;

namespace {

const local_seconds kNow = local_days{year{2026} / December / 22} + hours{8} + minutes{30};
constexpr int kDays = 90;

// The columns of a table as the program's schema declares them.
std::vector<std::string> columnsOf(const char* table) {
    std::vector<std::string> names;
    for (const data::DeclaredColumn& c : data::programTable(table)->columns) {
        names.push_back(c.name);
    }
    return names;
}

class DeletedCards : public ::testing::TestWithParam<Engine> {
  protected:
    bool OnServer() const { return GetParam() == Engine::Server; }

    // A card with values in many of its columns, its year and three days.
    void StoreCard(std::int64_t n, const std::string& nome, const std::string& mes) {
        other->InsertCard(n, nome, mes);
        const std::string k = std::to_string(n);
        other->Exec(
            "UPDATE FICHA SET DIA1 = 1, DIA2 = 2, DIA31 = 31, H_NOTURNA1 = '01:30:00', "
            "H_EXTRA2 = '02:15:00', T_HDIURNA = '16:00:00', T_HNOTURNA = '01:30:00', "
            "T_EXTRA = '02:15:00', H_MENOR = '00:00:00' WHERE CONTROLE = " +
            k);
        other->Exec("INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES (" + k + ", '" +
                    nome + "', '" + mes + "', 2026, '1234567890" + k.substr(0, 1) + "')");
        for (int dia : {1, 2, 31}) {
            other->Exec(
                "INSERT INTO CARTAO_DIA (CONTROLE, DIA, HDIARIA, E1P, S1P, E2P, S2P, "
                "HTRAB, HNOTURNA, HEXTRA, HMENOR, ORIGEM, NSR) VALUES (" +
                k + ", " + std::to_string(dia) +
                ", '08:00:00', '08:00:00', '12:00:00', '13:00:00', '17:00:00', "
                "'08:00:00', '00:00:00', '00:00:00', '00:00:00', 'digitado', NULL)");
        }
    }

    // Every value of a table's rows with that number, but the number, as text.
    std::string RowsOf(const char* table, std::int64_t n) {
        std::string select;
        for (const std::string& c : columnsOf(table)) {
            if (c != "CONTROLE") {
                select += (select.empty() ? "" : " || '|' || ") +
                          ("coalesce(CAST(" + c + " AS TEXT), '-')");
            }
        }
        std::string text;
        const std::string where = " WHERE CONTROLE = " + std::to_string(n);
        const bool days = std::string(table) == "CARTAO_DIA";
        for (const std::int64_t dia :
             days ? other->Ints("SELECT DIA FROM CARTAO_DIA" + where + " ORDER BY DIA")
                  : other->Ints("SELECT count(*) FROM " + std::string(table) + where)) {
            if (!days && dia == 0) {
                break;
            }
            text += other
                        ->Text("SELECT " + select + " FROM " + table + where +
                               (days ? " AND DIA = " + std::to_string(dia) : ""))
                        .value_or("(null)") +
                    "\n";
        }
        return text;
    }
    // A stored card with everything stored with it, whatever its number.
    std::string Whole(std::int64_t n) {
        return RowsOf("FICHA", n) + RowsOf("CARTAO", n) + RowsOf("CARTAO_DIA", n);
    }

    std::int64_t Count(const std::string& table) {
        return other->Int("SELECT count(*) FROM " + table).value_or(-1);
    }
    std::int64_t KeptRows() {
        return Count("FICHA_EXCLUIDA") + Count("CARTAO_EXCLUIDO") + Count("CARTAO_DIA_EXCLUIDO");
    }

    void ReadList() {
        list.Close();
        store->ListAboutToBeRead();
        list.Open();
    }
    ListedCard Listed(std::int64_t n) {
        for (int row = 0; row < list.RecordCount(); ++row) {
            const ListedCard card = data::listedCardAt(list, row);
            if (card.controle == n) {
                return card;
            }
        }
        ADD_FAILURE() << "card " << n << " is not listed";
        return {};
    }
    std::vector<std::int64_t> Stored() {
        return other->Ints("SELECT CONTROLE FROM FICHA ORDER BY 1");
    }

    // Deletes card n as listed, `now` its time.
    void Delete(std::int64_t n, local_seconds now = kNow) {
        ReadList();
        ASSERT_TRUE(store->DeleteAsListed(Listed(n), now));
    }
    data::ClearResult Clear(local_seconds now = kNow) {
        return store->ClearAsListed([this] { return data::listedCards(list); }, now, {});
    }

    // The batch kept last, as the list of deleted cards shows it.
    DeletedBatch Newest() {
        const auto batches = store->DeletedBatches(kNow, kDays);
        EXPECT_FALSE(batches.empty());
        return batches.empty() ? DeletedBatch{} : batches.front();
    }
    static data::BringBackChoice Every(const DeletedBatch& b) {
        return {b.lote, b.excluidaEm, true, {}};
    }
    static data::BringBackChoice Cards(const DeletedBatch& b, std::vector<std::int64_t> cards) {
        return {b.lote, b.excluidaEm, false, std::move(cards)};
    }

    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();
    data::Query list{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                     false, engine.Session()};
    std::unique_ptr<data::CardStore> store =
        data::openCardStore(engine.Session(), data::kAliasHoras, 30);
};

TEST_P(DeletedCards, ADeletedCardIsKeptWholeAndComesBackUnderItsOwnNumber) {
    StoreCard(1, "Um", "Março");
    StoreCard(2, "Segundo", "Março");
    const std::string before = Whole(2);

    Delete(2);
    EXPECT_EQ(Stored(), std::vector<std::int64_t>{1});
    EXPECT_EQ(Whole(2), "");  // its year and days went with it
    EXPECT_EQ(Count("FICHA_EXCLUIDA"), 1);
    EXPECT_EQ(Count("CARTAO_EXCLUIDO"), 1);
    EXPECT_EQ(Count("CARTAO_DIA_EXCLUIDO"), 3);

    const DeletedBatch batch = Newest();
    EXPECT_EQ(batch, (DeletedBatch{batch.lote, "2026-12-22 08:30:00", "excluído", 1}));
    EXPECT_EQ(store->DeletedCardsOf(batch.lote, 0, 10),
              (std::vector<DeletedCard>{{batch.lote, 2, "Segundo", "Março"}}));

    const data::BringBackResult back = store->BringBack({Cards(batch, {2})});
    EXPECT_EQ(back.brought, 1);
    EXPECT_EQ(back.renumbered, 0);
    EXPECT_EQ(back.absent, 0);
    ASSERT_EQ(back.told.size(), 1u);
    EXPECT_EQ(back.told[0].nome, "Segundo");
    EXPECT_EQ(back.told[0].mes, "Março");
    EXPECT_EQ(back.told[0].from, 2);
    EXPECT_EQ(back.told[0].to, 2);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(Whole(2), before);
    EXPECT_EQ(KeptRows(), 0);
    EXPECT_EQ(Count("EXCLUSAO"), 0);  // a batch left without cards goes
    EXPECT_TRUE(store->DeletedBatches(kNow, kDays).empty());
}

// Cleared at once (nothing written since the list was read) or as listed (another copy stored a
// card meanwhile, which stays): the cleared cards come back whole, each under its own number.
TEST_P(DeletedCards, AClearedTableComesBackWhole) {
    for (const bool anotherCopyWrote : {false, true}) {
        SCOPED_TRACE(anotherCopyWrote ? "as listed" : "at once");
        other->Exec("DELETE FROM FICHA");
        other->Exec("DELETE FROM CARTAO");
        other->Exec("DELETE FROM CARTAO_DIA");
        std::map<std::int64_t, std::string> before;
        for (const std::int64_t n : {1, 2, 5}) {
            StoreCard(n, "Cartão " + std::to_string(n), "Abril");
            before[n] = Whole(n);
        }
        ReadList();
        if (anotherCopyWrote) {
            other->InsertCard(6, "Finalizado agora", "Maio");
        }
        const data::ClearResult cleared = Clear();
        EXPECT_EQ(cleared.deleted, 3);
        EXPECT_EQ(cleared.kept, anotherCopyWrote ? 1 : 0);
        EXPECT_EQ(Stored(),
                  anotherCopyWrote ? std::vector<std::int64_t>{6} : std::vector<std::int64_t>{});
        const DeletedBatch batch = Newest();
        EXPECT_EQ(batch.motivo, "zerado");
        EXPECT_EQ(batch.cards, 3);
        EXPECT_EQ(store->DeletedCardsOf(batch.lote, 1, 1),
                  (std::vector<DeletedCard>{{batch.lote, 2, "Cartão 2", "Abril"}}));

        const data::BringBackResult back = store->BringBack({Every(batch)});
        EXPECT_EQ(back.brought, 3);
        EXPECT_EQ(back.renumbered, 0);
        for (const std::int64_t n : {1, 2, 5}) {
            EXPECT_EQ(Whole(n), before[n]) << "card " << n;
        }
        EXPECT_EQ(Stored(), anotherCopyWrote ? (std::vector<std::int64_t>{1, 2, 5, 6})
                                             : (std::vector<std::int64_t>{1, 2, 5}));
        EXPECT_EQ(KeptRows(), 0);
        EXPECT_EQ(Count("EXCLUSAO"), 0);
    }
}

// The number taken meanwhile by another card: the highest stored number plus 1. What a card
// removed outside the program left under that number makes way.
TEST_P(DeletedCards, ACardWhoseNumberWasTakenComesBackAfterTheHighest) {
    StoreCard(2, "Segundo", "Março");
    StoreCard(3, "Terceiro", "Março");
    const std::string segundo = Whole(2);
    const std::string terceiro = Whole(3);
    ReadList();
    Clear();
    const DeletedBatch batch = Newest();
    other->InsertCard(2, "Outro", "Junho");
    other->InsertCard(5, "Quinto", "Junho");
    other->Exec("INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO) VALUES (6, 'Antigo', 'Maio', 2020)");
    other->Exec("INSERT INTO CARTAO_DIA (CONTROLE, DIA) VALUES (6, 20)");

    const data::BringBackResult back = store->BringBack({Every(batch)});
    EXPECT_EQ(back.brought, 2);
    EXPECT_EQ(back.renumbered, 1);
    ASSERT_EQ(back.told.size(), 2u);
    EXPECT_EQ(back.told[0].nome, "Segundo");
    EXPECT_EQ(back.told[0].to, 6);
    EXPECT_EQ(back.told[1].nome, "Terceiro");
    EXPECT_EQ(back.told[1].to, 3);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{2, 3, 5, 6}));
    EXPECT_EQ(Whole(6), segundo);
    EXPECT_EQ(Whole(3), terceiro);
    EXPECT_EQ(other->Text("SELECT NOME FROM FICHA WHERE CONTROLE = 2"), "Outro");
}

// A card renumbered never takes the number another card of its batch had: the free numbers go
// to their own cards first.
TEST_P(DeletedCards, ACardRenumberedLeavesTheOthersTheirOwnNumbers) {
    StoreCard(1, "Um", "Março");
    StoreCard(2, "Segundo", "Março");
    ReadList();
    Clear();
    other->InsertCard(1, "Outro", "Junho");
    const data::BringBackResult back = store->BringBack({Every(Newest())});
    ASSERT_EQ(back.told.size(), 2u);
    EXPECT_EQ(back.told[0].nome + " " + std::to_string(back.told[0].to), "Um 3");
    EXPECT_EQ(back.told[1].nome + " " + std::to_string(back.told[1].to), "Segundo 2");
    EXPECT_EQ(back.renumbered, 1);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2, 3}));
}

// Another copy of the program brought the card back first: it is not brought back twice; nor
// is a card of a batch whose number a later removal took after the listed batch's time was over.
TEST_P(DeletedCards, ACardIsNeverBroughtBackTwice) {
    StoreCard(1, "Um", "Março");
    StoreCard(2, "Segundo", "Março");
    Delete(1);
    Delete(2);
    const auto batches = store->DeletedBatches(kNow, kDays);
    ASSERT_EQ(batches.size(), 2u);

    data::Session otherSession(engine.Folder().AliasFile());
    const auto otherStore = data::openCardStore(otherSession, data::kAliasHoras, 30);
    EXPECT_EQ(otherStore->BringBack({Cards(batches[1], {1})}).brought, 1);

    const data::BringBackResult back =
        store->BringBack({Cards(batches[1], {1}), Every(batches[1]), Cards(batches[0], {2})});
    EXPECT_EQ(back.brought, 1);
    EXPECT_EQ(back.absent, 1);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2}));

    // A batch listed, then over, purged and its number given again: not the listed one.
    StoreCard(3, "Terceiro", "Abril");
    Delete(3);
    DeletedBatch listed = Newest();
    listed.excluidaEm = "2026-09-01 10:00:00";
    const data::BringBackResult wrongBatch = store->BringBack({Cards(listed, {3}), Every(listed)});
    EXPECT_EQ(wrongBatch.brought, 0);
    EXPECT_EQ(wrongBatch.absent, 1);
    EXPECT_EQ(Stored(), (std::vector<std::int64_t>{1, 2}));
}

// Kept 90 days: a batch older is no longer listed; one dated after now by a clock that ran
// ahead counts as just deleted.
TEST_P(DeletedCards, TheListShowsTheBatchesWhileTheirTimeLasts) {
    for (const std::int64_t n : {1, 2, 3, 4}) {
        StoreCard(n, "Cartão " + std::to_string(n), "Maio");
    }
    Delete(1, kNow - days{91});
    Delete(2, kNow - days{90});
    Delete(3, kNow - days{1});
    Delete(4, kNow + days{365});
    std::vector<std::string> listed;
    for (const DeletedBatch& b : store->DeletedBatches(kNow, kDays)) {
        listed.push_back(b.excluidaEm);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"2027-12-22 08:30:00", "2026-12-21 08:30:00",
                                                "2026-09-23 08:30:00"}));
}

// The purge removes the batches past their time, their rows before their EXCLUSAO row, in
// transactions of a few rows, between which another copy may write; a batch dated after now is
// dated now, and stays.
TEST_P(DeletedCards, ThePurgeRemovesTheBatchesPastTheirTimeInSmallTransactions) {
    for (const std::int64_t n : {1, 2, 3, 4}) {
        StoreCard(n, "Cartão " + std::to_string(n), "Maio");
    }
    Delete(1, kNow - days{100});
    ReadList();
    EXPECT_EQ(Clear(kNow - days{95}).deleted, 3);  // cards 2 to 4 together
    StoreCard(5, "Cartão 5", "Maio");
    StoreCard(6, "Cartão 6", "Maio");
    Delete(5, kNow - days{10});
    Delete(6, kNow + days{30});
    ASSERT_EQ(Count("EXCLUSAO"), 4);
    const std::int64_t keptBefore = KeptRows();

    std::atomic<bool> stop{false};
    int commits = 0;
    data::PurgePace pace{&stop, 2, milliseconds(0), [&] {
                             ++commits;
                             // Every kept row still has its batch.
                             EXPECT_EQ(other->Int("SELECT count(*) FROM FICHA_EXCLUIDA k WHERE "
                                                  "NOT EXISTS (SELECT 1 FROM EXCLUSAO e WHERE "
                                                  "e.LOTE = k.LOTE)"),
                                       0);
                             // Between two of them another copy stores a card.
                             other->InsertCard(100, "Entre duas", "Maio");
                             other->Exec("DELETE FROM FICHA WHERE CONTROLE = 100");
                         }};
    const data::PurgeOutcome outcome =
        OnServer() ? data::purgeDeletedCards(engine.Conninfo(), kNow, kDays, pace)
                   : data::purgeDeletedCards(engine.Folder().DatabaseFile(), kNow, kDays, pace);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.batches, 2);
    // Cards 1 to 4: a card row, a year and three days each.
    EXPECT_EQ(outcome.rows, 4 * 5);
    EXPECT_EQ(KeptRows(), keptBefore - 20);
    EXPECT_GT(commits, 10);  // at most two rows a transaction
    std::vector<std::string> left;
    for (const DeletedBatch& b : store->DeletedBatches(kNow, kDays)) {
        left.push_back(b.excluidaEm + " " + std::to_string(b.cards));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"2026-12-22 08:30:00 1", "2026-12-12 08:30:00 1"}));

    // Asked to stop, it stops before its next transaction; through the store, it runs on a
    // thread of its own and tells its end.
    stop = true;
    EXPECT_TRUE(
        OnServer()
            ? data::purgeDeletedCards(engine.Conninfo(), kNow + days{200}, kDays, pace).stopped
            : data::purgeDeletedCards(engine.Folder().DatabaseFile(), kNow + days{200}, kDays, pace)
                  .stopped);
    EXPECT_EQ(Count("EXCLUSAO"), 2);
    std::promise<data::PurgeOutcome> ended;
    ASSERT_TRUE(store->StartPurge(kNow + days{200}, kDays,
                                  [&](const data::PurgeOutcome& o) { ended.set_value(o); }));
    const data::PurgeOutcome purged = ended.get_future().get();
    EXPECT_EQ(purged.batches, 2);
    EXPECT_EQ(purged.failure, "");
    EXPECT_EQ(KeptRows(), 0);
    EXPECT_EQ(Count("EXCLUSAO"), 0);
}

// A card table made by hand without the columns the program never uses: its cards are kept
// and brought back all the same, the missing columns left empty among the deleted.
TEST_P(DeletedCards, ACardTableWithoutTheUnusedColumnsKeepsAndBringsBackItsCards) {
    other->Exec("ALTER TABLE FICHA DROP COLUMN H_NOTURNA");
    other->Exec("ALTER TABLE FICHA DROP COLUMN H_DIRUNA7");
    other->InsertCard(1, "Um", "Março");
    other->Exec("UPDATE FICHA SET H_EXTRA7 = '01:00:00', T_EXTRA = '01:00:00'");
    ReadList();
    ASSERT_TRUE(store->DeleteAsListed(Listed(1), kNow));
    EXPECT_EQ(other->Text("SELECT H_EXTRA7 FROM FICHA_EXCLUIDA"), "01:00:00");
    EXPECT_EQ(other->Text("SELECT H_DIRUNA7 FROM FICHA_EXCLUIDA"), std::nullopt);
    EXPECT_EQ(store->BringBack({Every(Newest())}).brought, 1);
    EXPECT_EQ(other->Text("SELECT NOME || ' ' || H_EXTRA7 || ' ' || T_EXTRA FROM FICHA"),
              "Um 01:00:00 01:00:00");
}

// A database whose table of kept cards has gone since the start: the delete and the clearing
// fail and delete nothing.
TEST_P(DeletedCards, NoCardIsDeletedWithoutItsKeptTable) {
    StoreCard(1, "Um", "Março");
    ReadList();
    const ListedCard um = Listed(1);
    other->Exec("DROP TABLE CARTAO_DIA_EXCLUIDO");
    EXPECT_THROW(store->DeleteAsListed(um, kNow), data::EngineError);
    EXPECT_THROW(Clear(), data::EngineError);
    EXPECT_EQ(Stored(), std::vector<std::int64_t>{1});
    EXPECT_EQ(Whole(1).empty(), false);
    EXPECT_EQ(Count("EXCLUSAO"), 0);
}

// Two copies of the program, each in a session of its own on a thread of its own, deleting,
// clearing and bringing back the same cards at once: every card ends stored or among the
// deleted, once.
TEST_P(DeletedCards, TwoCopiesDeletingAndBringingBackAtOnceLoseAndDoubleNoCard) {
    constexpr int kCards = 12;
    for (int n = 1; n <= kCards; ++n) {
        StoreCard(n, "Cartão " + std::to_string(n), "Maio");
    }
    std::atomic<int> failures{0}, deletes{0}, broughtBack{0};
    const auto copy = [&](int seed) {
        data::Session session(engine.Folder().AliasFile());
        const auto cards = data::openCardStore(session, data::kAliasHoras, 30);
        data::Query shown{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                          false, session};
        for (int round = 0; round < 15; ++round) {
            try {
                shown.Close();
                cards->ListAboutToBeRead();
                shown.Open();
                if (round % 5 == 4) {
                    cards->ClearAsListed([&] { return data::listedCards(shown); }, kNow, {});
                } else if (shown.RecordCount() > 0) {
                    const int row = (seed * 7 + round * 3) % shown.RecordCount();
                    deletes += cards->DeleteAsListed(data::listedCardAt(shown, row), kNow) ? 1 : 0;
                }
                std::vector<data::BringBackChoice> chosen;
                for (const DeletedBatch& b : cards->DeletedBatches(kNow, kDays)) {
                    if ((b.lote + round + seed) % 2 == 0) {
                        chosen.push_back(Every(b));
                    }
                }
                broughtBack += static_cast<int>(cards->BringBack(chosen).brought);
            } catch (const data::EngineError&) {
                ++failures;  // the other copy held the lock past the wait: the operator tries again
            }
        }
    };
    std::thread a(copy, 1);
    std::thread b(copy, 2);
    a.join();
    b.join();

    std::multiset<std::string> names;
    for (const char* table : {"FICHA", "FICHA_EXCLUIDA"}) {
        for (const std::int64_t n :
             other->Ints(std::string("SELECT CAST(substr(NOME, 8) AS INTEGER) FROM ") + table)) {
            names.insert(std::to_string(n));
        }
    }
    std::multiset<std::string> expected;
    for (int n = 1; n <= kCards; ++n) {
        expected.insert(std::to_string(n));
    }
    EXPECT_EQ(names, expected);
    // Each card's year and days are where the card is, once.
    EXPECT_EQ(Count("CARTAO") + Count("CARTAO_EXCLUIDO"), kCards);
    EXPECT_EQ(Count("CARTAO_DIA") + Count("CARTAO_DIA_EXCLUIDO"), 3 * kCards);
    EXPECT_EQ(other->Int("SELECT count(*) FROM FICHA f JOIN CARTAO c ON c.CONTROLE = f.CONTROLE "
                         "AND c.NOME = f.NOME"),
              Count("FICHA"));
    EXPECT_GT(deletes + broughtBack, 10) << failures << " failures";
    RecordProperty("figures", std::to_string(deletes) + " deletes, " + std::to_string(broughtBack) +
                                  " brought back, " + std::to_string(failures) +
                                  " lock waits over");
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DeletedCards,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// ---- The server: a clearing beside another copy's transaction ---------------------------------

// What another copy of the program does while a clearing runs, in a transaction it holds open:
// a delete of card 2, a correction of it, a bringing back of card 5, an import that replaces
// card 2 and adds a card, a finalize (a plain insert of card 9).
enum class Beside { Delete, Correct, BringBack, Import, Finalize };

std::ostream& operator<<(std::ostream& out, Beside b) {
    static const char* const names[] = {"delete", "correction", "bringing back", "import",
                                        "finalize"};
    return out << names[static_cast<int>(b)];
}

// Holds the thread that reaches it until it is opened; opened at the latest when it goes.
class Gate {
  public:
    ~Gate() { Open(); }
    void Hold() {
        reached_.set_value();
        opened_.wait();
    }
    bool Reached() {
        return reachedSign_.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    void Open() {
        if (!open_) {
            open_ = true;
            go_.set_value();
        }
    }

  private:
    std::promise<void> reached_, go_;
    std::future<void> reachedSign_ = reached_.get_future();
    std::shared_future<void> opened_ = go_.get_future().share();
    bool open_ = false;
};

class ClearingOnTheServer : public DeletedCards {
  protected:
    // Cards 1 to 5 with their years and days, card 5 deleted, the list read.
    void Prepare() {
        for (const char* table : {"FICHA", "CARTAO", "CARTAO_DIA", "FICHA_EXCLUIDA",
                                  "CARTAO_EXCLUIDO", "CARTAO_DIA_EXCLUIDO", "EXCLUSAO"}) {
            other->Exec(std::string("DELETE FROM ") + table);
        }
        for (int n = 1; n <= 5; ++n) {
            StoreCard(n, "Cartão " + std::to_string(n), "Abril");
        }
        Delete(5);
        ReadList();
        data::listedCards(list);  // every row read, as a list on the screen reads them
    }

    // The positive sign that the second of two transactions reached a lock the first holds:
    // the server shows a lock asked for and not granted.
    bool SomeoneWaitsForALock() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (other->Int("SELECT count(*) FROM pg_locks WHERE NOT granted").value_or(0) > 0) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // Runs `b` as another copy of the program, `gate` (when given) holding its transaction
    // open once its writes are done, or, `early`, once it has locked the card it compares and
    // before it writes (a delete, a correction); says what came of it.
    std::string Another(Beside b, Gate* gate, bool early = false) {
        try {
            if (b == Beside::Finalize) {
                const auto tables = engine.OpenTables();
                tables->Exec("BEGIN");
                tables->InsertCard(9, "Cartão 19", "Maio");
                if (gate) {
                    gate->Hold();
                }
                tables->Exec("COMMIT");
                return "stored";
            }
            data::Session session(engine.Folder().AliasFile());
            const auto cards = data::openCardStore(session, data::kAliasHoras, 30);
            data::Query shown{"qryFicha2", data::kAliasHoras,
                              "Select * from Ficha\norder by Controle", false, session};
            cards->ListAboutToBeRead();
            shown.Open();
            const auto hold = [gate] {
                if (gate) {
                    gate->Hold();
                }
            };
            (early ? cards->AfterLockingTheCard : cards->BeforeCommitting) = hold;
            if (!early) {
                cards->AfterCorrectedCard = hold;
            }
            cards->AfterEachImportedCard = [&](std::size_t card) {
                if (card == 1) {
                    hold();
                }
            };
            const ListedCard second = data::listedCardAt(shown, 1);
            switch (b) {
                case Beside::Delete:
                    return cards->DeleteAsListed(second, kNow) ? "deleted" : "not as listed";
                case Beside::Correct: {
                    calc::CardRow row;
                    row.NOME = "Cartão 12";
                    row.MES = "Maio";
                    return cards->StoreCorrected({second, row, {}}, kNow) ? "corrected"
                                                                          : "not as listed";
                }
                case Beside::BringBack: {
                    const auto batches = cards->DeletedBatches(kNow, kDays);
                    return "brought " +
                           std::to_string(cards->BringBack({Every(batches.at(0))}).brought);
                }
                case Beside::Import: {
                    std::vector<data::ImportedCard> imported(2);
                    // The same employee and month as card 2, with other days.
                    imported[0].row.NOME = "Cartão 2";
                    imported[0].row.MES = "Abril";
                    imported[0].row.T_EXTRA = "01:00:00";
                    imported[0].replaces = 2;
                    imported[1].row.NOME = "Cartão 14";
                    imported[1].row.MES = "Maio";
                    std::string numbers = "numbers";
                    for (const std::int64_t n : cards->StoreImportedCards(imported, kNow)) {
                        numbers += " " + std::to_string(n);
                    }
                    return numbers;
                }
                case Beside::Finalize:
                    break;
            }
        } catch (const data::EngineError& e) {
            return e.GetCause() == data::EngineError::Cause::Worded ? "refused"
                                                                    : std::string(e.what());
        }
        return "?";
    }

    // The clearing of the list read, telling whether it asked for the list.
    data::ClearResult ClearTelling(bool& asked) {
        try {
            return store->ClearAsListed(
                [&] {
                    asked = true;
                    return data::listedCards(list);
                },
                kNow, {});
        } catch (const data::EngineError& e) {
            ADD_FAILURE() << e.what();
            return {-1, -1};
        }
    }

    // The numbers of the names of every card stored and kept, "Cartão n".
    std::multiset<std::int64_t> Everywhere() {
        const std::vector<std::int64_t> names = other->Ints(
            "SELECT CAST(substr(NOME, 8) AS INTEGER) FROM FICHA UNION ALL "
            "SELECT CAST(substr(NOME, 8) AS INTEGER) FROM FICHA_EXCLUIDA");
        return {names.begin(), names.end()};
    }
};

struct BesideCase {
    Beside beside;
    bool early;  // held open before its writes, not after them
    std::string outcome;
    data::ClearResult cleared;
    std::vector<std::int64_t> stored;
    std::multiset<std::int64_t> everywhere;  // the names' numbers, stored and kept
};

const std::multiset<std::int64_t> kFive{1, 2, 3, 4, 5};

std::multiset<std::int64_t> fiveAnd(std::initializer_list<std::int64_t> more) {
    std::multiset<std::int64_t> names = kFive;
    names.insert(more);
    return names;
}

// Another copy's transaction is open when the clearing starts, before or after its writes: the
// clearing waits for it (at the deleted cards' lock, or at the change counter's row for a
// finalize), never both for each other, finds the counter moved and clears as listed; what the
// other copy stored or changed stays and is counted.
TEST_P(ClearingOnTheServer, WaitsForAnotherCopysTransactionAndKeepsWhatItWrote) {
    const BesideCase cases[] = {
        {Beside::Delete, false, "deleted", {3, 0}, {}, kFive},
        {Beside::Delete, true, "deleted", {3, 0}, {}, kFive},
        {Beside::Correct, false, "corrected", {3, 1}, {2}, fiveAnd({12})},
        {Beside::Correct, true, "corrected", {3, 1}, {2}, fiveAnd({12})},
        {Beside::BringBack, false, "brought 1", {4, 1}, {5}, kFive},
        {Beside::Import, false, "numbers 2 5", {3, 2}, {2, 5}, fiveAnd({2, 14})},
        {Beside::Finalize, false, "stored", {4, 1}, {9}, fiveAnd({19})},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beside << (c.early ? ", before its writes" : ""));
        Prepare();
        Gate gate;
        auto another =
            std::async(std::launch::async, [&] { return Another(c.beside, &gate, c.early); });
        if (!gate.Reached()) {
            ADD_FAILURE() << "the other copy stopped before its commit: " << another.get();
            continue;
        }
        bool asked = false;
        auto clearing = std::async(std::launch::async, [&] { return ClearTelling(asked); });
        EXPECT_TRUE(SomeoneWaitsForALock());
        gate.Open();
        const data::ClearResult cleared = clearing.get();
        EXPECT_EQ(another.get(), c.outcome);
        EXPECT_TRUE(asked);
        EXPECT_EQ(cleared.deleted, c.cleared.deleted);
        EXPECT_EQ(cleared.kept, c.cleared.kept);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Everywhere(), c.everywhere);
        EXPECT_EQ(Count("CARTAO_DIA") + Count("CARTAO_DIA_EXCLUIDO"), 15);
        EXPECT_EQ(Count("CARTAO") + Count("CARTAO_EXCLUIDO"),
                  static_cast<std::int64_t>(c.everywhere.size()) -
                      (c.beside == Beside::Finalize ? 1 : 0));
    }
}

// The clearing holds its transaction open, every card moved at once: the other copy waits for
// it, then finds the cards gone (a delete, a correction, an import that replaces one are
// refused), brings back a card under its own number, or stores its card after the clearing.
TEST_P(ClearingOnTheServer, HeldOpenMakesAnotherCopyWaitAndFindTheCardsCleared) {
    const BesideCase cases[] = {
        {Beside::Delete, false, "not as listed", {4, 0}, {}, kFive},
        {Beside::Correct, false, "not as listed", {4, 0}, {}, kFive},
        {Beside::BringBack, false, "brought 1", {4, 0}, {5}, kFive},
        {Beside::Import, false, "refused", {4, 0}, {}, kFive},
        {Beside::Finalize, false, "stored", {4, 0}, {9}, fiveAnd({19})},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beside);
        Prepare();
        Gate gate;
        store->BeforeCommitting = [&] { gate.Hold(); };
        bool asked = false;
        auto clearing = std::async(std::launch::async, [&] { return ClearTelling(asked); });
        if (!gate.Reached()) {
            ADD_FAILURE() << "the clearing stopped before its commit";
            continue;
        }
        auto another = std::async(std::launch::async, [&] { return Another(c.beside, nullptr); });
        EXPECT_TRUE(SomeoneWaitsForALock());
        gate.Open();
        const data::ClearResult cleared = clearing.get();
        store->BeforeCommitting = nullptr;
        EXPECT_EQ(another.get(), c.outcome);
        EXPECT_FALSE(asked);
        EXPECT_EQ(cleared.deleted, c.cleared.deleted);
        EXPECT_EQ(cleared.kept, c.cleared.kept);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Everywhere(), c.everywhere);
        EXPECT_EQ(Count("CARTAO_DIA") + Count("CARTAO_DIA_EXCLUIDO"), 15);
        EXPECT_EQ(Count("CARTAO") + Count("CARTAO_EXCLUIDO"), 5);
        const DeletedBatch batch = Newest();
        EXPECT_EQ(batch.motivo, "zerado");
        EXPECT_EQ(batch.cards, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ClearingOnTheServer, ::testing::Values(Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// The tables of kept cards hold every column of the cards' tables, of the same kinds, after
// their batch: a column added to a card's table and not to its kept table would be lost at the
// first delete.
TEST(KeptTables, HoldEveryColumnOfWhatTheyKeep) {
    for (const auto& [stored, kept] : {std::pair{"FICHA", "FICHA_EXCLUIDA"},
                                       {"CARTAO", "CARTAO_EXCLUIDO"},
                                       {"CARTAO_DIA", "CARTAO_DIA_EXCLUIDO"}}) {
        SCOPED_TRACE(kept);
        const auto& from = data::programTable(stored)->columns;
        const auto& into = data::programTable(kept)->columns;
        ASSERT_EQ(into.size(), from.size() + 1);
        EXPECT_EQ(into[0].name, "LOTE");
        for (std::size_t i = 0; i < from.size(); ++i) {
            EXPECT_EQ(into[i + 1].name, from[i].name);
            EXPECT_EQ(into[i + 1].declared, from[i].declared);
        }
        EXPECT_EQ(data::keptColumns(kept), columnsOf(stored));
    }
}

}  // namespace
