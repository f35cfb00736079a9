// Importing one month of a time clock's file for 50 employees against finalizing the same 50
// cards, in the same iterations, each first in turn:
//
// - the import: the file (March 2021, four punches a working day for each employee, in the page
//   cache) read and paired, surveyed, the 50 cards planned (data/cards/ClockImport.h) and stored
//   in one transaction (CardStore::StoreImportedCards, with their days beside them);
// - the floor: the same 50 cards finalized one by one as the calculation page stores a card: a
//   new row of the card query set to the planned card's FICHA values, then
//   CardStore::StoreFinalized, a transaction each.
//
// On the SQLite file of a temporary data folder, and on a PostgreSQL server of the benchmark's
// own; each with 10,000 cards stored. The cards of an iteration are deleted after it, outside
// the times. The ratio is the median of the iterations' own ratios.
//
// Run: build/bench/bench_import --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/AfdFiles.h"
#include "bench/support/Clock.h"
#include "calc/TimeText.h"
#include "data/Query.h"
#include "data/StandardQueries.h"
#include "data/cards/Backups.h"
#include "data/cards/CardStore.h"
#include "data/cards/ClockImport.h"
#include "tests/support/pg/EngineFolder.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Pairing.h"

namespace {

using testsupport::Engine;

constexpr int kStored = 10000;
constexpr timeclock::Layout kLayout = timeclock::Layout::Portaria671;

// The employees chosen, each with a name of its own and 8 daily hours.
std::vector<data::ImportChoice> chosenEmployees() {
    std::vector<data::ImportChoice> chosen;
    for (int e = 0; e < benchsupport::kClockEmployees; ++e) {
        chosen.push_back({benchsupport::clockKey(kLayout, e),
                          "Funcionário " + std::to_string(e + 1) + " da Silva",
                          calc::TimeValue::FromHMS(8, 0)});
    }
    return chosen;
}

struct Import {
    long long readNs = 0;   // read, paired, surveyed, planned
    long long storeNs = 0;  // stored
    std::vector<data::ImportedCard> cards;
};

// The import as the window's dialog runs it, from the file to the stored cards.
Import importMonth(const std::string& path, data::CardStore& store,
                   const std::vector<data::ImportChoice>& chosen) {
    Import import;
    const long long start = benchsupport::monotonicNs();
    const timeclock::AfdFile file = timeclock::readAfdFile(path);
    const timeclock::Pairing pairing = timeclock::pairPunches(file.punches);
    const data::FileSurvey survey = data::surveyFile(file, pairing, {});
    benchmark::DoNotOptimize(survey.employees.size());
    data::ImportPlan plan = data::planImport(file, pairing, 2021, 3, chosen);
    const long long planned = benchsupport::monotonicNs();
    benchmark::DoNotOptimize(store.StoreImportedCards(plan.cards, data::localNow()));
    import.storeNs = benchsupport::monotonicNs() - planned;
    import.readNs = planned - start;
    import.cards = std::move(plan.cards);
    return import;
}

// A card of the import finalized: the card query's new row set to its FICHA values, as the
// calculation page sets them, and stored by the card store.
// A card finalized as the window does it, with its days, through the card store.
void finalize(data::Query& qryFicha, data::CardStore& store, std::int64_t controle,
              const calc::CardRow& row, const calc::CardDays& days) {
    qryFicha.Insert();
    qryFicha.FieldByName("CONTROLE").SetAsInteger(controle);
    qryFicha.FieldByName("NOME").SetAsString(*row.NOME);
    qryFicha.FieldByName("MES").SetAsString(*row.MES);
    for (int d = 1; d <= calc::CardRow::kDays; ++d) {
        const auto i = static_cast<std::size_t>(d - 1);
        const std::string day = std::to_string(d);
        if (row.DIA[i]) {
            qryFicha.FieldByName("DIA" + day).SetAsInteger(*row.DIA[i]);
        }
        if (row.H_NOTURNA[i]) {
            qryFicha.FieldByName("H_NOTURNA" + day)
                .SetAsString(calc::formatHHMMSS(*row.H_NOTURNA[i]));
        }
        if (row.H_EXTRA[i]) {
            qryFicha.FieldByName("H_EXTRA" + day).SetAsString(calc::formatHHMMSS(*row.H_EXTRA[i]));
        }
    }
    qryFicha.FieldByName("T_HNOTURNA").SetAsString(*row.T_HNOTURNA);
    qryFicha.FieldByName("T_EXTRA").SetAsString(*row.T_EXTRA);
    qryFicha.FieldByName("T_HDIURNA").SetAsString(*row.T_HDIURNA);
    qryFicha.FieldByName("H_MENOR").SetAsString(*row.H_MENOR);
    store.StoreFinalized(qryFicha, days);
}

void BM_ImportMonthAgainstFinalizing(benchmark::State& state) {
    const auto engine = static_cast<Engine>(state.range(0));
    testsupport::EngineFolder folder(engine);
    testsupport::StoredTables& tables = folder.Tables();
    tables.InsertCards(kStored);
    const benchsupport::TempFile file(benchsupport::clockFile(kLayout, 3, 3));
    const std::vector<data::ImportChoice> chosen = chosenEmployees();
    std::unique_ptr<data::CardStore> store =
        data::openCardStore(folder.Session(), data::kAliasHoras, 30);
    data::Query qryFicha("qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle",
                         true, folder.Session());
    qryFicha.Open();
    // The cards to finalize: the import's own, planned once.
    const std::vector<data::ImportedCard> cards = [&] {
        const timeclock::AfdFile afd = timeclock::readAfdFile(file.Path());
        return data::planImport(afd, timeclock::pairPunches(afd.punches), 2021, 3, chosen).cards;
    }();
    if (cards.size() != chosen.size()) {
        state.SkipWithError("the month's file does not give a card to every employee");
        return;
    }

    benchsupport::Samples imports, reads, stores, finals;
    std::vector<double> ratios, storeRatios;
    bool finalizeFirst = false;
    for (auto _ : state) {
        long long imported = 0;
        long long finalized = 0;
        Import import;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == finalizeFirst) {
                std::int64_t next = *tables.Int("SELECT MAX(CONTROLE) FROM FICHA");
                const long long start = benchsupport::monotonicNs();
                for (const data::ImportedCard& card : cards) {
                    finalize(qryFicha, *store, ++next, card.row, card.days);
                }
                finalized = benchsupport::monotonicNs() - start;
            } else {
                const long long start = benchsupport::monotonicNs();
                import = importMonth(file.Path(), *store, chosen);
                imported = benchsupport::monotonicNs() - start;
            }
        }
        finalizeFirst = !finalizeFirst;
        if (import.cards.size() != cards.size()) {
            state.SkipWithError("the import planned another number of cards");
            break;
        }
        imports.Add(imported);
        reads.Add(import.readNs);
        stores.Add(import.storeNs);
        finals.Add(finalized);
        ratios.push_back(static_cast<double>(imported) / static_cast<double>(finalized));
        storeRatios.push_back(static_cast<double>(import.storeNs) / static_cast<double>(finalized));

        state.PauseTiming();
        tables.Exec("DELETE FROM CARTAO_DIA");
        tables.Exec("DELETE FROM CARTAO");
        tables.Exec("DELETE FROM FICHA WHERE CONTROLE > " + std::to_string(kStored));
        qryFicha.Close();
        qryFicha.Open();
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["import_us"] = imports.MedianUs();
    state.counters["read_plan_us"] = reads.MedianUs();
    state.counters["store_us"] = stores.MedianUs();
    state.counters["finalize_us"] = finals.MedianUs();
    state.counters["ratio"] = median(ratios);
    state.counters["store_ratio"] = median(storeRatios);
    state.counters["cards"] = static_cast<double>(cards.size());
    state.SetLabel(testsupport::engineName(engine));
}

BENCHMARK(BM_ImportMonthAgainstFinalizing)
    ->Arg(static_cast<int>(Engine::Sqlite))
    ->Arg(static_cast<int>(Engine::Server))
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
