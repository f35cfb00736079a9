// The office's calculation rules in the tables REGRA and FERIADO, on both engines: read, saved
// whole in one transaction or not at all, and statements run together by the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Param.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/cards/OfficeRules.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/RawServer.h"

using testsupport::Engine;

namespace {

rules::OfficeHoliday recurring(int day, int month, std::string description) {
    return {day, month, std::nullopt, std::move(description)};
}
rules::OfficeHoliday onlyIn(int day, int month, int year, std::string description) {
    return {day, month, year, std::move(description)};
}

// Rules with something set everywhere: some options on, the movable days changed, holidays of
// both kinds, a recurring 29 February, accents and a quote in the descriptions.
data::OfficeRules someRules() {
    data::OfficeRules r;
    r.options.sundaysAndHolidaysAt100 = true;
    r.options.tolerance = true;
    r.options.alerts = true;
    r.options.goodFriday = false;
    r.options.carnivalTuesday = true;
    r.options.corpusChristi = true;
    r.holidays = {recurring(25, 1, "Aniversário de São Paulo"),
                  onlyIn(9, 7, 2026, "Revolução Constitucionalista (só em 2026)"),
                  recurring(29, 2, "Dia do 'bissexto'")};
    return r;
}

class OfficeRulesStore : public ::testing::TestWithParam<Engine> {
  protected:
    data::OfficeRules Read() { return data::readOfficeRules(engine.Session(), data::kAliasHoras); }
    void Save(const data::OfficeRules& r) {
        data::saveOfficeRules(engine.Session(), data::kAliasHoras, r);
    }
    std::int64_t Count(const std::string& table) {
        return other->Int("SELECT COUNT(*) FROM " + table).value_or(-1);
    }
    std::string Option(const std::string& name) {
        return other->Text("SELECT VALOR FROM REGRA WHERE NOME = '" + name + "'").value_or("null");
    }

    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();  // another computer
};

TEST_P(OfficeRulesStore, RulesNeverSavedAreTheDefaults) {
    const data::OfficeRules r = Read();
    EXPECT_EQ(r.options, rules::Options{});
    EXPECT_TRUE(r.options.goodFriday);
    EXPECT_FALSE(r.options.ChangesFigures());
    EXPECT_TRUE(r.holidays.empty());
}

// What a save stores is what the next read gives, and what another computer finds: a row per
// option, the holidays numbered in their order, null for the year of a recurring date.
TEST_P(OfficeRulesStore, SavedRulesReadBackAsSavedAndAsAnotherComputerSeesThem) {
    Save(someRules());
    EXPECT_EQ(Read(), someRules());

    EXPECT_EQ(Count("REGRA"), 11);
    EXPECT_EQ(Option("domingos_feriados_100"), "1");
    EXPECT_EQ(Option("reflexo_dsr"), "0");
    EXPECT_EQ(Option("sexta_feira_santa"), "0");
    EXPECT_EQ(Option("carnaval_terca"), "1");
    EXPECT_EQ(other->Ints("SELECT CODIGO FROM FERIADO ORDER BY 1"),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(other->Text("SELECT DESCRICAO FROM FERIADO WHERE CODIGO = 1"),
              "Aniversário de São Paulo");
    EXPECT_EQ(other->Int("SELECT ANO FROM FERIADO WHERE CODIGO = 1"), std::nullopt);
    EXPECT_EQ(other->Int("SELECT ANO FROM FERIADO WHERE CODIGO = 2"), 2026);
    EXPECT_EQ(other->Int("SELECT MES FROM FERIADO WHERE CODIGO = 3"), 2);

    // The calendar of what was read keeps the office's dates and the movable days as saved.
    const rules::Calendar calendar = Read().Calendar();
    using namespace std::chrono;
    EXPECT_EQ(calendar.HolidayName(2027y / January / 25d), "Aniversário de São Paulo");
    EXPECT_FALSE(calendar.IsHoliday(2027y / July / 9d));
    EXPECT_FALSE(calendar.IsHoliday(2026y / April / 3d));  // Good Friday, turned off
    EXPECT_EQ(calendar.HolidayName(2026y / February / 17d), "Carnaval");
}

// A save replaces everything: holidays removed go, options turned off read off.
TEST_P(OfficeRulesStore, ASaveReplacesWhatWasStored) {
    Save(someRules());
    data::OfficeRules fewer;
    fewer.options.dsrReflex = true;
    fewer.holidays = {recurring(20, 1, "São Sebastião")};
    Save(fewer);
    EXPECT_EQ(Read(), fewer);
    EXPECT_EQ(Count("REGRA"), 11);
    EXPECT_EQ(Count("FERIADO"), 1);

    Save({});
    EXPECT_EQ(Read(), data::OfficeRules{});
    EXPECT_EQ(Count("FERIADO"), 0);
}

// A save that fails at any statement stores nothing of itself: the options written before the
// failing holiday are undone with it.
TEST_P(OfficeRulesStore, ASaveThatFailsLeavesBothTablesAsTheyWere) {
    data::OfficeRules refused;
    refused.options.dsrReflex = true;
    refused.holidays = {recurring(20, 1, "São Sebastião"), recurring(21, 1, "Recusado")};
    const auto expectOptionsKept = [&] {
        EXPECT_EQ(Count("REGRA"), 11);
        EXPECT_EQ(Option("reflexo_dsr"), "0");
        EXPECT_EQ(Option("domingos_feriados_100"), "1");
    };

    // The second holiday refused by the table, after the options and the first were written.
    other->Exec(
        "DROP TABLE FERIADO; CREATE TABLE FERIADO (CODIGO INTEGER PRIMARY KEY, DIA SMALLINT NOT "
        "NULL, MES SMALLINT NOT NULL, ANO SMALLINT, DESCRICAO VARCHAR(60) CHECK (DESCRICAO <> "
        "'Recusado'))");
    Save(someRules());
    EXPECT_THROW(Save(refused), data::EngineError);
    EXPECT_EQ(Read(), someRules());
    expectOptionsKept();

    // No table of holidays (a database of an older version that the start did not stop).
    other->Exec("DROP TABLE FERIADO");
    EXPECT_THROW(Save(refused), data::EngineError);
    expectOptionsKept();
}

// The list the dialog refuses is refused here too, in the operator's words, and nothing of it
// is stored.
TEST_P(OfficeRulesStore, HolidaysTheListCannotHoldAreRefusedInTheOperatorsWords) {
    Save(someRules());
    const struct {
        const char* name;
        std::vector<rules::OfficeHoliday> holidays;
        const char* told;
    } cases[] = {
        {"no such date", {recurring(31, 4, "Trinta e um de abril")}, "A data 31/04 não existe."},
        {"listed twice",
         {recurring(25, 1, "Cidade"), recurring(25, 1, "Outra vez")},
         "O feriado de 25/01 já está na lista."},
        {"a national holiday",
         {recurring(25, 12, "Natal")},
         "O dia 25/12 já é feriado nacional (Natal)."},
        {"no description", {recurring(8, 12, "  ")}, "Digite a descrição do feriado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::OfficeRules r;
        r.holidays = c.holidays;
        try {
            Save(r);
            ADD_FAILURE() << "saved";
        } catch (const data::EngineError& e) {
            EXPECT_EQ(e.what(), std::string(c.told));
            EXPECT_EQ(e.GetCause(), data::EngineError::Cause::Worded);
        }
        EXPECT_EQ(Read(), someRules());
    }

    // A date of one year and the same day for every year, which the dialog lets the operator
    // add in that order, are stored in the order given.
    data::OfficeRules both;
    both.holidays = {recurring(9, 7, "Revolução"), onlyIn(9, 7, 2026, "Revolução, em 2026")};
    Save(both);
    EXPECT_EQ(Read(), both);
}

// Rows another program wrote: unknown names, values other than 0 and 1, separators that would
// stand for other options, a null description and a long one cut to the column's size.
TEST_P(OfficeRulesStore, RowsOfOtherProgramsReadAsFarAsTheyMakeSense) {
    other->Exec("INSERT INTO REGRA (NOME, VALOR) VALUES ('tolerancia', '1')");
    other->Exec("INSERT INTO REGRA (NOME, VALOR) VALUES ('alertas', 'sim')");
    other->Exec("INSERT INTO REGRA (NOME, VALOR) VALUES ('opcao_futura', '1')");
    other->Exec("INSERT INTO REGRA (NOME, VALOR) VALUES ('reflexo_dsr', '0;alertas=1')");
    other->Exec("INSERT INTO REGRA (NOME, VALOR) VALUES ('sexta_feira_santa', NULL)");
    other->Exec(
        "INSERT INTO FERIADO (CODIGO, DIA, MES, ANO, DESCRICAO) VALUES (7, 1, 6, NULL, NULL)");
    data::OfficeRules expected;
    expected.options.tolerance = true;
    expected.holidays = {recurring(1, 6, "")};
    EXPECT_EQ(Read(), expected);

    data::OfficeRules longOne;
    longOne.holidays = {recurring(1, 6, std::string(58, 'a') + "çãõ")};
    Save(longOne);
    EXPECT_EQ(Read().holidays.at(0).description, std::string(58, 'a') + "çã");
    EXPECT_EQ(Option("alertas"), "0");
    EXPECT_EQ(Option("reflexo_dsr"), "0");
    EXPECT_EQ(Option("opcao_futura"), "1");  // a newer version's option stays
    EXPECT_EQ(Count("FERIADO"), 1);
}

// Two computers saving at once: the second waits for the rows the first has written and not
// yet committed, then stands whole, rather than failing on the keys the first one wrote.
TEST(OfficeRulesOnTheServer, TwoSavesAtOnceTakeTurnsAndTheLaterStandsWhole) {
    testsupport::EngineFolder engine(Engine::Server);
    testsupport::RawServer first(engine.Conninfo());
    first.Exec("BEGIN");
    first.Exec("INSERT INTO REGRA (NOME, VALOR) VALUES ('tolerancia', '1'), ('alertas', '1')");
    first.Exec(
        "INSERT INTO FERIADO (CODIGO, DIA, MES, ANO, DESCRICAO) VALUES (1, 25, 1, NULL, "
        "'Primeiro'), (2, 26, 1, NULL, 'Primeiro também')");

    data::OfficeRules second;
    second.options.dsrReflex = true;
    second.holidays = {recurring(20, 1, "Segundo")};
    std::exception_ptr failure;
    std::thread saving([&] {
        try {
            data::saveOfficeRules(engine.Session(), data::kAliasHoras, second);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    testsupport::RawServer watcher(engine.Conninfo());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watcher.Text("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                        "AND datname = current_database()") == "0" &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    first.Exec("COMMIT");
    saving.join();
    EXPECT_FALSE(failure);
    EXPECT_EQ(data::readOfficeRules(engine.Session(), data::kAliasHoras), second);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, OfficeRulesStore,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// Statements given together to the engine: each one's changed rows, all stored or none.
class StatementsTogether : public ::testing::TestWithParam<Engine> {
  protected:
    struct Statement {
        std::string sql;
        std::vector<data::Param> params;
    };
    std::vector<int> Run(const std::vector<Statement>& statements) {
        static const std::string name = "qryJuntos";
        std::vector<data::QueryText> texts;
        for (const Statement& s : statements) {
            texts.push_back({name, s.sql, s.params});
        }
        return engine.Session().Connect(data::kAliasHoras)->ExecuteAll(texts);
    }
    static Statement Insert(const std::string& nome) {
        Statement s{"INSERT INTO REGRA (NOME, VALOR) VALUES (:nome, '1')", {}};
        s.params.emplace_back("nome", data::FieldKind::Text);
        s.params.back().SetAsString(nome);
        return s;
    }
    std::int64_t Rules() { return other->Int("SELECT COUNT(*) FROM REGRA").value_or(-1); }

    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();
};

TEST_P(StatementsTogether, EachGivesItsChangedRows) {
    EXPECT_EQ(Run({Insert("a"),
                   Insert("b"),
                   Insert("c"),
                   {"UPDATE REGRA SET VALOR = '0' WHERE NOME <> 'b'", {}},
                   {"DELETE FROM REGRA WHERE NOME = 'zz'", {}}}),
              (std::vector<int>{1, 1, 1, 2, 0}));
    EXPECT_EQ(other->Text("SELECT VALOR FROM REGRA WHERE NOME = 'b'"), "1");
    EXPECT_EQ(Run({}), std::vector<int>{});
}

TEST_P(StatementsTogether, OneThatFailsUndoesThoseBeforeIt) {
    const struct {
        const char* name;
        Statement last;
    } cases[] = {
        {"a key taken", Insert("a")},
        {"rows returned", {"SELECT * FROM REGRA", {}}},
        {"no such table", {"DELETE FROM TABELA_QUE_NAO_HA", {}}},
        {"a parameter without a value", {"DELETE FROM REGRA WHERE NOME = :outro", {}}},
        {"two statements", {"DELETE FROM REGRA; DELETE FROM FERIADO", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Run({Insert("a"), {"DELETE FROM FICHA", {}}, c.last}), data::EngineError);
        EXPECT_EQ(Rules(), 0);
    }
    other->InsertCard(1, "Ficou");
    EXPECT_THROW(Run({{"DELETE FROM FICHA", {}}, Insert("a"), Insert("a")}), data::EngineError);
    EXPECT_EQ(other->Ints("SELECT CONTROLE FROM FICHA"), std::vector<std::int64_t>{1});
    // The engine goes on working after the failures.
    EXPECT_EQ(Run({Insert("a")}), std::vector<int>{1});
    EXPECT_EQ(Rules(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, StatementsTogether,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
