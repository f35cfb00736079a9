// A stored card keeps its days, on both engines: stored in the transaction of its row (also
// when its number was taken meanwhile and it takes the next one), equal to what was saved, never
// inherited by a later card of its number, read back by the store and by a reader of its own;
// and the list's look at whether the cards changed since it read them.
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"
#include "data/EngineError.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/StandardQueries.h"
#include "data/cards/CardStore.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgError.h"
#include "data/pg/ServerCopy.h"
#include "data/pg/ServerSchema.h"
#include "data/sqlite/SqlText.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"
#include "tests/support/pg/RawServer.h"

using calc::CardDays;
using calc::StoredDay;
using testsupport::Engine;

namespace {

// A day as the operator types it.
struct Typed {
    int dia;
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
};

calc::TimeValue t(const char* text) {
    return *calc::parseTimeText(text);
}

std::string column(const char* prefix, int day) {
    return prefix + std::to_string(day);
}

// The live card query with a card pending as the calculation page builds it: opened under a
// number, each day calculated and saved into the working state and the row, then the totals and
// the day numbers of finalizing. Returns the working state.
calc::CalcState pendCard(data::Query& card, std::int64_t controle, const std::string& nome,
                         const std::string& mes, const std::vector<Typed>& days) {
    card.Open();
    card.Insert();
    card.FieldByName("CONTROLE").SetAsInteger(controle);
    calc::CalcState s;
    for (const Typed& d : days) {
        s.dia = static_cast<std::uint8_t>(d.dia);
        calc::CalculateDay(s, t(d.diaria), t(d.e1p), t(d.s1p), t(d.e2p), t(d.s2p),
                           [] { return true; });
        calc::saveDayIntoArrays(s);
        card.FieldByName("NOME").SetAsString(nome);
        card.FieldByName("MES").SetAsString(mes);
        card.FieldByName(column("DIA", d.dia)).SetAsInteger(d.dia);
        card.FieldByName(column("H_EXTRA", d.dia)).SetAsTime(s.hextra);
        card.FieldByName(column("H_NOTURNA", d.dia)).SetAsTime(s.hnoturna);
    }
    calc::sumCardTotals(s);
    const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
    card.FieldByName("T_EXTRA").SetAsString(totals.extra);
    card.FieldByName("T_HNOTURNA").SetAsString(totals.noturna);
    card.FieldByName("T_HDIURNA").SetAsString(totals.trab);
    card.FieldByName("H_MENOR").SetAsString(totals.menor);
    for (int d = 1; d <= 31; ++d) {
        card.FieldByName(column("DIA", d)).SetAsInteger(d);
    }
    return s;
}

CardDays daysOf(const calc::CalcState& s, std::optional<int> year) {
    CardDays days;
    days.year = year;
    days.days = s.savedDays;
    return days;
}

const std::vector<Typed> kWeek = {
    {1, "08:00", "08:00", "12:00", "13:00", "17:00"},
    {2, "08:00", "08:00", "12:00", "13:00", "18:30"},
    {3, "08:00", "07:45", "11:30", "12:30", "16:50"},
};

class CardDaysStore : public ::testing::TestWithParam<Engine> {
  protected:
    bool OnServer() const { return GetParam() == Engine::Server; }

    // What the two tables hold of a number, as another program would read them.
    std::int64_t KeptDays(std::int64_t controle) {
        return *other->Int("SELECT COUNT(*) FROM CARTAO_DIA WHERE CONTROLE = " +
                           std::to_string(controle));
    }
    std::int64_t KeptCards(std::int64_t controle) {
        return *other->Int("SELECT COUNT(*) FROM CARTAO WHERE CONTROLE = " +
                           std::to_string(controle));
    }

    // What an older copy of the program, or a card stored before the days were kept, leaves:
    // the card-level row and a day of an earlier card under a number.
    void LeaveOldDays(std::int64_t controle, const std::string& nome, const std::string& mes) {
        const std::string n = std::to_string(controle);
        other->Exec("INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO) VALUES (" + n + ", '" + nome +
                    "', '" + mes + "', 2025)");
        other->Exec(
            "INSERT INTO CARTAO_DIA (CONTROLE, DIA, HDIARIA, E1P, S1P, E2P, S2P, HTRAB, HNOTURNA, "
            "HEXTRA, HMENOR, ORIGEM) VALUES (" +
            n +
            ", 1, '08:00:00', '08:00:00', '12:00:00', '13:00:00', '17:00:00', '08:00:00', "
            "'00:00:00', '00:00:00', '00:00:00', 'digitado')");
    }

    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();  // another copy
    data::Query card{"qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle", true,
                     engine.Session()};
    data::Query list{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                     false, engine.Session()};
    std::unique_ptr<data::CardStore> store =
        data::openCardStore(engine.Session(), data::kAliasHoras, 30);
};

// Each card's days come back as they were saved: night shifts past midnight, short days, a day
// saved twice (the second save only), a whole month, a card finalized before its first save;
// the card-level row bears the card's number, name and month, and its year.
TEST_P(CardDaysStore, EachCardKeepsTheDaysSavedIntoIt) {
    std::vector<Typed> month;
    for (int d = 1; d <= 31; ++d) {
        month.push_back({d, "07:20", "07:00", "11:00", "12:00", "15:20"});
    }
    const struct {
        const char* nome;
        const char* mes;
        std::optional<int> year;
        std::vector<Typed> days;
    } cards[] = {
        {"Noturno",
         "Dezembro",
         2026,
         {{30, "08:00", "22:00", "02:00", "03:00", "07:30"},
          {31, "06:00", "23:00", "03:00", "03:30", "05:00"}}},
        {"Meio período",
         "Março",
         2027,
         {{2, "08:00", "08:00", "12:00", "13:00", "15:00"},
          {3, "08:00", "08:00", "10:00", "10:00", "10:00"}}},
        {"Salvo duas vezes",
         "Abril",
         2027,
         {{5, "08:00", "08:00", "12:00", "13:00", "17:00"},
          {6, "08:00", "08:00", "12:00", "13:00", "19:00"},
          {5, "08:00", "09:00", "12:00", "13:00", "20:15"}}},
        {"Mês inteiro", "Janeiro", 2027, month},
        {"Sem dias", "maio ", std::nullopt, {}},
        {"Mês digitado", "Mar", std::nullopt, {{1, "08:00", "08:00", "12:00", "13:00", "17:00"}}},
    };
    std::int64_t controle = 0;
    for (const auto& c : cards) {
        SCOPED_TRACE(c.nome);
        ++controle;
        const calc::CalcState s = pendCard(card, controle, c.nome, c.mes, c.days);
        const CardDays days = daysOf(s, c.year);
        store->StoreFinalized(card, days);
        EXPECT_EQ(card.State(), data::DataSetState::Browse);

        EXPECT_EQ(store->StoredDays(controle), days);
        // A card finalized before its first save has neither name nor month.
        const auto nome = c.days.empty() ? std::nullopt : std::optional<std::string>(c.nome);
        const auto mes = c.days.empty() ? std::nullopt : std::optional<std::string>(c.mes);
        const std::optional<data::StoredCard> read = store->OpenReader()->Card(controle);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->days, days);
        EXPECT_EQ(read->row.NOME, nome);
        EXPECT_EQ(read->row.T_HDIURNA, calc::cardTotalTexts(s).trab);

        const std::string n = std::to_string(controle);
        EXPECT_EQ(other->Text("SELECT NOME FROM CARTAO WHERE CONTROLE = " + n), nome);
        EXPECT_EQ(other->Text("SELECT MES FROM CARTAO WHERE CONTROLE = " + n), mes);
        EXPECT_EQ(other->Int("SELECT ANO FROM CARTAO WHERE CONTROLE = " + n), c.year);
        EXPECT_EQ(KeptDays(controle), static_cast<std::int64_t>(s.savedDays.size()));
        EXPECT_EQ(other->Text("SELECT MIN(ORIGEM) FROM CARTAO_DIA WHERE CONTROLE = " + n),
                  c.days.empty() ? std::nullopt : std::optional<std::string>("digitado"));
    }
    // The day saved twice is kept once, as saved the second time.
    const CardDays twice = *store->StoredDays(3);
    ASSERT_EQ(twice.days.size(), 2u);
    EXPECT_EQ(twice.days[0].e1p, t("09:00"));
    EXPECT_EQ(twice.days[0].s2p, t("20:15"));
    EXPECT_EQ(other->Text("SELECT E1P FROM CARTAO_DIA WHERE CONTROLE = 3 AND DIA = 5"), "09:00:00");
    // The night shift keeps its night hours and its times past midnight.
    const CardDays night = *store->StoredDays(1);
    EXPECT_EQ(night.days[0].s1p, t("02:00"));
    EXPECT_GT(night.days[0].noturna, calc::TimeValue());
}

// A number given again never brings back what an earlier card of it left: a card stored by a
// copy that keeps no days (under the number, name and month of the rows left, or others) has
// none, and a card stored with its days replaces them all.
TEST_P(CardDaysStore, ALaterCardOfTheNumberInheritsNothing) {
    LeaveOldDays(5, "Antiga", "Março");
    other->InsertCard(5, "Nova", "Abril");  // stored by an older copy
    EXPECT_EQ(store->StoredDays(5), std::nullopt);
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 5");
    other->InsertCard(5, "Antiga", "Março");  // the same name and month, days not saved in it
    EXPECT_EQ(store->StoredDays(5), std::nullopt);
    ASSERT_TRUE(store->OpenReader()->Card(5));
    EXPECT_EQ(store->OpenReader()->Card(5)->days, std::nullopt);
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 5");

    const calc::CalcState s =
        pendCard(card, 5, "Antiga", "Março", {{2, "08:00", "08:00", "12:00", "13:00", "18:00"}});
    store->StoreFinalized(card, daysOf(s, 2027));
    EXPECT_EQ(store->StoredDays(5), daysOf(s, 2027));
    EXPECT_EQ(KeptDays(5), 1);
    EXPECT_EQ(other->Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = 5"),
              std::vector<std::int64_t>{2});
    EXPECT_EQ(other->Int("SELECT ANO FROM CARTAO WHERE CONTROLE = 5"), 2027);

    // A card stored without its days (continued from an older draft) removes them too.
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 5");
    pendCard(card, 5, "Antiga", "Março", {{2, "08:00", "08:00", "12:00", "13:00", "18:00"}});
    store->StoreFinalized(card, std::nullopt);
    EXPECT_EQ(other->Int("SELECT COUNT(*) FROM FICHA WHERE CONTROLE = 5"), 1);
    EXPECT_EQ(KeptCards(5), 0);
    EXPECT_EQ(KeptDays(5), 0);
    EXPECT_EQ(store->StoredDays(5), std::nullopt);
}

// The card and its days are stored together or not at all: a number another copy took
// meanwhile fails as a key taken, storing nothing, and the days follow the card to the next
// number; days that cannot be kept fail otherwise, and the card stays pending.
TEST_P(CardDaysStore, TheDaysGoWithTheCardOrNotAtAll) {
    const calc::CalcState s = pendCard(card, 2, "Carla", "Maio", kWeek);
    other->InsertCard(2, "Outra cópia", "Maio");
    try {
        store->StoreFinalized(card, daysOf(s, 2026));
        FAIL() << "stored under a taken number";
    } catch (const data::EngineError& e) {
        EXPECT_TRUE(e.IsPrimaryKeyTaken()) << e.what();
    }
    EXPECT_EQ(card.State(), data::DataSetState::Insert);
    EXPECT_EQ(KeptCards(2), 0);
    EXPECT_EQ(KeptDays(2), 0);

    card.FieldByName("CONTROLE").SetAsInteger(3);
    CardDays twice = daysOf(s, 2026);
    twice.days.push_back(twice.days.back());
    try {
        store->StoreFinalized(card, twice);
        FAIL() << "a day kept twice";
    } catch (const data::EngineError& e) {
        EXPECT_FALSE(e.IsPrimaryKeyTaken()) << e.what();
        EXPECT_NE(std::string(e.what()).find("Os dias do cartão não podem ser gravados"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(card.State(), data::DataSetState::Insert);
    EXPECT_EQ(other->Int("SELECT COUNT(*) FROM FICHA WHERE CONTROLE = 3"), 0);

    store->StoreFinalized(card, daysOf(s, 2026));
    EXPECT_EQ(store->StoredDays(3), daysOf(s, 2026));
    EXPECT_EQ(store->StoredDays(2), std::nullopt);
    EXPECT_EQ(KeptDays(3), 3);
}

// The reader goes through the cards in number order, a window at a time, each with its days or
// without (stored before they were kept), through a connection of its own.
TEST_P(CardDaysStore, TheReaderGoesThroughEveryCardWithItsDays) {
    other->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Padaria Pão Quente')");
    for (std::int64_t n = 1; n <= 40; ++n) {
        if (n % 4 == 0) {
            other->InsertCard(n, "Antigo " + std::to_string(n), "Março");
            continue;
        }
        const calc::CalcState s = pendCard(card, n, "Funcionário " + std::to_string(n), "Março",
                                           {kWeek.begin(), kWeek.begin() + (n % 3) + 1});
        store->StoreFinalized(card, daysOf(s, 2027));
    }
    const std::unique_ptr<data::StoredCardReader> reader = store->OpenReader();
    EXPECT_EQ(reader->CompanyName(), "Padaria Pão Quente");
    EXPECT_EQ(reader->CountCards(), 40);
    std::vector<std::int64_t> numbers;
    int withDays = 0;
    for (std::int64_t after = data::StoredCardReader::kFromTheFirst;;) {
        const std::vector<data::StoredCard> cards = reader->CardsAfter(after, 16);
        if (cards.empty()) {
            break;
        }
        EXPECT_LE(cards.size(), 16u);
        for (const data::StoredCard& c : cards) {
            numbers.push_back(c.controle);
            EXPECT_EQ(c.days.has_value(), c.controle % 4 != 0) << c.controle;
            if (c.days) {
                ++withDays;
                EXPECT_EQ(c.days->days.size(), static_cast<std::size_t>(c.controle % 3 + 1));
                EXPECT_EQ(c.days->year, 2027);
            }
        }
        after = cards.back().controle;
    }
    EXPECT_EQ(numbers.size(), 40u);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(withDays, 30);
    EXPECT_EQ(reader->Card(41), std::nullopt);
    // A card-level row whose month no longer is the card's keeps nothing for it.
    other->Exec("UPDATE CARTAO SET MES = 'Abril' WHERE CONTROLE = 1");
    EXPECT_EQ(reader->Card(1)->days, std::nullopt);
}

// The list reads the cards again only when they changed: another copy stored, corrected or
// deleted a card.
TEST_P(CardDaysStore, TheListSeesWhenAnotherCopyChangedTheCards) {
    other->InsertCard(1, "Um", "Março");
    EXPECT_FALSE(store->CardsChangedSinceTheList());  // never read
    const auto readList = [&] {
        list.Close();
        store->ListAboutToBeRead();
        list.Open();
    };
    readList();
    EXPECT_FALSE(store->CardsChangedSinceTheList());
    const char* changes[] = {
        "INSERT INTO FICHA (CONTROLE, NOME) VALUES (2, 'Dois')",
        "UPDATE FICHA SET T_EXTRA = '01:00:00' WHERE CONTROLE = 1",  // corrected in place
        "DELETE FROM FICHA WHERE CONTROLE = 2",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        other->Exec(change);
        EXPECT_TRUE(store->CardsChangedSinceTheList());
        EXPECT_TRUE(store->CardsChangedSinceTheList());  // until the list is read again
        readList();
        EXPECT_FALSE(store->CardsChangedSinceTheList());
    }
    // A card this copy stores through its own card query is a change for the list too.
    const calc::CalcState s = pendCard(card, 3, "Três", "Março", kWeek);
    store->StoreFinalized(card, daysOf(s, 2027));
    EXPECT_TRUE(store->CardsChangedSinceTheList());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CardDaysStore,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// The connection breaks while the card's days are written: whether the server stored the card
// is unknown. When it had (here: another session stores the very same row, with the days an
// earlier try saved), the retry takes the stored card as its own, and its days become the ones
// this try was given; nothing is stored twice.
TEST(CardDaysInDoubt, ARetryOfACardTheServerStoredKeepsTheDaysOfTheRetry) {
    testsupport::EngineFolder engine{Engine::Server};
    testsupport::RawServer raw(engine.Conninfo());
    data::Query card{"qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle", true,
                     engine.Session()};
    const auto store = data::openCardStore(engine.Session(), data::kAliasHoras, 30);
    const calc::CalcState s = pendCard(card, 4, "Dora", "Junho", kWeek);
    const CardDays earlier = daysOf(s, 2026);
    CardDays retried = earlier;  // the first day typed an hour later, of the same length
    retried.days[0].e1p = retried.days[0].e1p + t("01:00");
    retried.days[0].s1p = retried.days[0].s1p + t("01:00");

    // The days wait on a lock another session holds, and the connection is ended meanwhile. A
    // try that the lock's own timeout ends first is made again.
    bool broke = false;
    for (int attempt = 0; attempt < 5 && !broke; ++attempt) {
        testsupport::RawServer locker(engine.Conninfo());
        locker.Exec("BEGIN");
        locker.Exec("LOCK TABLE cartao IN ACCESS EXCLUSIVE MODE");
        std::exception_ptr failure;
        std::thread finalize([&] {
            try {
                store->StoreFinalized(card, earlier);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        for (int look = 0; look < 10000; ++look) {
            const auto waiting = raw.Text(
                "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                "datname = current_database()");
            if (waiting != "0") {
                raw.Exec(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                    "wait_event_type = 'Lock' AND datname = current_database()");
                break;
            }
            std::this_thread::yield();
        }
        finalize.join();
        locker.Exec("ROLLBACK");
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const data::pg::PgError& e) {
            broke = e.Failure() == data::pg::PgFailure::ConnectionLost;
        }
    }
    ASSERT_TRUE(broke);
    EXPECT_EQ(raw.Text("SELECT count(*) FROM ficha"), "0");

    // The server had stored it after all, with the first try's days.
    {
        data::Session otherCopy(engine.Folder().AliasFile());
        data::Query same{"qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle",
                         true, otherCopy};
        pendCard(same, 4, "Dora", "Junho", kWeek);
        data::openCardStore(otherCopy, data::kAliasHoras, 30)->StoreFinalized(same, earlier);
    }
    store->StoreFinalized(card, retried);
    EXPECT_EQ(card.State(), data::DataSetState::Browse);
    EXPECT_EQ(raw.Text("SELECT count(*) FROM ficha"), "1");
    EXPECT_EQ(store->StoredDays(4), retried);
    EXPECT_EQ(raw.Text("SELECT count(*) FROM cartao_dia WHERE controle = 4"), "3");
}

// An office that moves to a server takes its cards' days along: copied with
// dalvek-copiar-para-servidor, each card has on the server the days it had in the file, and the
// server's counter counts every change from then on.
TEST(CardDaysCopiedToAServer, KeepTheirDays) {
    testsupport::EngineFolder file{Engine::Sqlite};
    data::Query card{"qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle", true,
                     file.Session()};
    const auto fileStore = data::openCardStore(file.Session(), data::kAliasHoras, 30);
    const calc::CalcState night = pendCard(card, 1, "Noturno", "Dezembro",
                                           {{30, "08:00", "22:00", "02:00", "03:00", "07:30"}});
    fileStore->StoreFinalized(card, daysOf(night, 2026));
    const calc::CalcState week = pendCard(card, 2, "Semana", "Março", kWeek);
    fileStore->StoreFinalized(card, daysOf(week, 2027));

    testsupport::PgServer server;
    server.CreateDatabase("escritorio");
    {
        data::pg::PgConnection connection(server.SocketConninfo("escritorio"));
        const data::pg::CopyReport report =
            data::pg::copyToServer(file.Folder().DatabaseFile(), connection);
        EXPECT_EQ(report.cards, 2);
        EXPECT_EQ(report.otherRows, 2 + 1 + 3);
    }
    std::ofstream(file.Folder().DataFolder() / "servidor.conf")
        << "host = " << server.SocketFolder() << "\nport = " << server.Port()
        << "\ndbname = escritorio\nuser = " << testsupport::PgServer::kAdmin << "\n";
    file.Session().Open();
    const auto serverStore = data::openCardStore(file.Session(), data::kAliasHoras, 30);
    EXPECT_EQ(serverStore->StoredDays(1), daysOf(night, 2026));
    EXPECT_EQ(serverStore->StoredDays(2), daysOf(week, 2027));
}

// A database an older version made, with its cards: upgraded in place, the cards are as they
// were and have no days, and the cards stored from then on keep theirs.
TEST(CardDaysOnAnOlderDatabase, UpgradedInPlaceKeepsItsCardsAndStoresDaysFromThenOn) {
    for (const Engine engineKind : {Engine::Sqlite, Engine::Server}) {
        SCOPED_TRACE(testsupport::engineName(engineKind));
        testsupport::EngineFolder engine{engineKind};
        std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();
        if (engineKind == Engine::Sqlite) {
            const auto file = engine.Folder().DatabaseFile();
            other.reset();
            for (const char* companion : {"", "-wal", "-shm"}) {
                std::filesystem::remove(file.string() + companion);
            }
            safety::makeDatabase(file, std::string(data::schemaSql()));
            other = engine.OpenTables();
        } else {
            testsupport::RawServer raw(engine.Conninfo());
            raw.Exec("DROP TRIGGER dalvek_conta_mudancas ON ficha");
            for (const data::AddedTable& table : data::addedTables()) {
                raw.Exec("DROP TABLE " + data::lowerAscii(table.name));
            }
            // The counter of an older version: the renumberings only among the UPDATEs.
            raw.Exec(
                "CREATE TRIGGER dalvek_conta_mudancas BEFORE INSERT OR DELETE OR TRUNCATE OR "
                "UPDATE OF controle ON ficha FOR EACH STATEMENT EXECUTE FUNCTION "
                "dalvek_conta_mudanca(); ALTER TABLE ficha ENABLE ALWAYS TRIGGER "
                "dalvek_conta_mudancas");
        }
        other->InsertCard(7, "Antiga", "Março");
        other->Exec("UPDATE FICHA SET T_HDIURNA = '152:40:00' WHERE CONTROLE = 7");

        if (engineKind == Engine::Sqlite) {
            EXPECT_EQ(data::upgradeDatabase(engine.Folder().DatabaseFile()).tables.size(),
                      data::addedTables().size());
        } else {
            data::pg::PgConnection server(engine.Conninfo());
            EXPECT_EQ(data::pg::upgradeServerTables(server).size(), data::addedTables().size());
            EXPECT_TRUE(data::pg::upgradeChangeCounter(server));
            EXPECT_FALSE(data::pg::upgradeChangeCounter(server));  // once is enough
        }
        EXPECT_EQ(other->Text("SELECT T_HDIURNA FROM FICHA WHERE CONTROLE = 7"), "152:40:00");

        data::Session& session = engine.Session();
        session.Close();
        const auto store = data::openCardStore(session, data::kAliasHoras, 30);
        EXPECT_EQ(store->CheckAtStart().outcome, data::CardStore::StartCheck::Outcome::Sound);
        EXPECT_EQ(store->StoredDays(7), std::nullopt);
        data::Query card{"qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle",
                         true, session};
        data::Query list{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                         false, session};
        const calc::CalcState s = pendCard(card, 8, "Nova", "Abril", kWeek);
        store->StoreFinalized(card, daysOf(s, 2027));
        EXPECT_EQ(store->StoredDays(8), daysOf(s, 2027));
        EXPECT_EQ(store->OpenReader()->Card(7)->row.T_HDIURNA, "152:40:00");

        // The upgraded counter sees a card corrected in place.
        store->ListAboutToBeRead();
        list.Open();
        other->Exec("UPDATE FICHA SET NOME = 'Antiga Silva' WHERE CONTROLE = 7");
        EXPECT_TRUE(store->CardsChangedSinceTheList());
    }
}

}  // namespace
