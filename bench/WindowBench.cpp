// The operations an operator waits for, through the real main window in this process on Qt's
// offscreen platform, each against its floor measured in the same run:
//
// - start-up of the window (splash, the alias steps, the window made, shown, its show step,
//   events until idle) against an empty QMainWindow shown and made idle the same way;
// - finalizing a 31-day card (the whole click on "&Finalizar Calculos": post, both reopens,
//   the grid on the last row, events until idle) with 0 to 1,000,000 cards stored, against a
//   plain SQLite insert of the same rows (the card's FICHA row, its CARTAO row and its 31 days)
//   in one transaction with the engine's settings into tables of the same size, measured in the
//   same iterations;
// - showing the calculation page from the information page (its show step, the card list moved
//   to its last row, events until idle) with up to 1,000,000 cards, against the same over an
//   empty table;
// - other operations with up to 1,000,000 cards, each against the aim of 100 ms: opening a
//   card and deleting one (the card kept among the deleted cards), the operator's whole wait;
// - clearing every card ("&Zerar Funcionários", the cards kept among the deleted cards): the
//   operator's whole wait against the two plain statements that keep and delete the same rows,
//   over a copy of the same table, in the same rounds;
// - printing every card to a destination that only counts the bytes, against the plain floor of
//   reading the same rows with sqlite3_step and building their bytes, in the same iterations;
// - saving every card as a PDF file or a spreadsheet from the card list's menu, against the
//   plain floor of reading the same columns with sqlite3_step and writing the same bytes to a
//   file, in the same iterations.
//
// Run: bench_window --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "app/RealServices.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/Cards.h"
#include "bench/support/Clock.h"
#include "bench/support/PlainExports.h"
#include "bench/support/UntilIdle.h"
#include "data/StandardQueries.h"
#include "data/cards/CardDeletion.h"
#include "data/cards/SqliteCardStore.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/SqliteDatabase.h"
#include "tests/support/TempDataFolder.h"
#include "ui/FormLooks.h"
#include "ui/USplash.h"

namespace fs = std::filesystem;
using benchsupport::BenchWindow;
using benchsupport::processEventsUntilIdle;

namespace {

// Reports medians over the iterations, in microseconds: the handler of each timed click (its
// own run), and the whole of it with the events after it until idle (mostly painting).
void setMedianCounters(benchmark::State& state, const benchsupport::Samples& handler,
                       const benchsupport::Samples& total) {
    state.counters["handler_us"] = handler.MedianUs();
    state.counters["total_us"] = total.MedianUs();
}

// ---- start-up ----------------------------------------------------------------------------

// The program's folder as installed: Dados/ with the tables and the sounds, also the working
// folder, as the desktop entry starts the program.
class InstalledFolder {
  public:
    explicit InstalledFolder(int cards) {
        benchsupport::copyCards(folder_.DatabaseFile(), cards);
        for (const char* sound : {"Sinos.wav", "Tiro.wav", "Explosao.wav", "Palmas.wav"}) {
            fs::copy_file(fs::path(DALVEK_SOUNDS_DIR) / sound, folder_.ProgramFolder() / sound);
        }
        previous_ = fs::current_path();
        fs::current_path(folder_.ProgramFolder());
    }
    ~InstalledFolder() { fs::current_path(previous_); }
    const testsupport::TempDataFolder& Folder() const { return folder_; }

  private:
    testsupport::TempDataFolder folder_;
    fs::path previous_;
};

// What the program's main does from the splash on, with the real platform services: the
// splash shown, the alias "Horas" pointed at the program folder again, the window made and
// shown, and the event loop run until nothing is left to do. The process-wide set-up before the
// splash (application name, font substitutes, translations) is done once by this benchmark's
// main; bench_process measures whole starts of the real program.
void BM_StartUpWindow(benchmark::State& state) {
    InstalledFolder installed(static_cast<int>(state.range(0)));
    platform::DeviceModule devices(DALVEK_DEVICES_MODULE);
    RealServices real(devices);
    platform::Platform services = real.Get();
    processEventsUntilIdle();
    for (auto _ : state) {
        TfrmSplash* splash = showSplash();
        data::registerHoras(data::Session::Default(), installed.Folder().ProgramFolder());
        QPointer<Tfrmprincipal> window = new Tfrmprincipal(services);
        real.dialogs.SetParent(window);
        window->show();
        processEventsUntilIdle();

        state.PauseTiming();
        const bool ok = window->windowHandle() != nullptr && window->windowHandle()->isExposed() &&
                        window->qryFicha.Active() &&
                        window->qryFicha.RecordCount() == state.range(0);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window.data();
        delete splash;
        frmSplash = nullptr;
        processEventsUntilIdle();
        if (!ok) {
            state.SkipWithError("the window did not come up with its tables open");
            break;
        }
        state.ResumeTiming();
    }
}

// The floor: an empty main window, shown, and the event loop run until nothing is left to do.
void BM_StartUpEmptyWindow(benchmark::State& state) {
    processEventsUntilIdle();
    for (auto _ : state) {
        QPointer<QMainWindow> window = new QMainWindow();
        window->show();
        processEventsUntilIdle();

        state.PauseTiming();
        const bool exposed =
            window->windowHandle() != nullptr && window->windowHandle()->isExposed();
        delete window.data();
        processEventsUntilIdle();
        if (!exposed) {
            state.SkipWithError("the window was never exposed");
            break;
        }
        state.ResumeTiming();
    }
}

// What the delete's click does once the operator has answered Yes: the list's current card
// deleted as listed (kept among the deleted cards) and the list reopened (its rows mended in
// place). True when the card was deleted.
bool deleteListedCard(BenchWindow& w) {
    data::Query& list = w.Window().qryFicha2;
    const data::ListedCard card = data::listedCardAt(list, list.RecNo());
    data::SqliteCardStore store(data::Session::Default().DatabaseFile(data::kAliasHoras),
                                data::sqliteDatabaseOf(data::Session::Default(), data::kAliasHoras),
                                1);
    const bool deleted = store.DeleteAsListed(card, data::localNow());
    list.Close();
    list.Open();
    return deleted;
}

// ---- finalizing a card ------------------------------------------------------------------

// The whole click on "&Finalizar Calculos" for a card of 31 saved days, through the real
// window, and the events until idle (the grid painted on its new last row). The card is opened
// and its days saved before the timed part; afterwards the card is deleted as the card list's
// delete does it, so every iteration stores into a table of the same size.
//
// The floor is measured in the same iterations, after each click: the same rows the click
// writes, in one transaction, with statements prepared once, into tables of their own of the
// same size, with the engine's settings (WAL, synchronous = FULL): the card's FICHA row, its
// CARTAO row and its 31 days in CARTAO_DIA, deleted again afterwards. Paired so, both meet the
// same load of the machine and the same disk. For the record, the older floor too, in the same
// iterations: the FICHA row alone, one plain insert in a transaction of its own (the click wrote
// nothing else before the cards kept their days beside them); the two floors take turns, one
// each iteration, each in the same place after the click.
void BM_FinalizeCard(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    BenchWindow w(cards);
    benchsupport::PlainCardTable plain(cards);
    BenchWindow::Click(w.ui().btnec);
    processEventsUntilIdle();
    benchsupport::Samples handler, total, floor, fichaFloor;
    bool fichaTurn = false;
    for (auto _ : state) {
        state.PauseTiming();
        w.fakes.dialogs.Clear();
        w.EnterCard(31);
        processEventsUntilIdle();
        state.ResumeTiming();

        const long long start = benchsupport::monotonicNs();
        BenchWindow::Click(w.ui().btnFinalC);
        const long long clicked = benchsupport::monotonicNs();
        processEventsUntilIdle();
        const long long idle = benchsupport::monotonicNs();
        handler.Add(clicked - start);
        total.Add(idle - start);

        state.PauseTiming();
        // The floor comes after as much work without a write (the painting) as the card had
        // before its click (its days): a write that follows another at once waits less for
        // the disk.
        // The older floor every other iteration, in the same place.
        fichaTurn = !fichaTurn;
        if (fichaTurn) {
            fichaFloor.Add(plain.InsertCard());
        } else {
            floor.Add(plain.InsertCardWithDays());
        }
        const bool stored =
            w.fakes.dialogs.shown.empty() && w.GridRows() == cards + 1 &&
            w.Window().qryFicha2.RecNo() == cards &&
            w.Window().qryFicha2.FieldByName("NOME").AsString() == benchsupport::kFinalizedName &&
            w.Window().qryFicha2.FieldByName("T_EXTRA").AsString() == "170:30:00";
        // Deleted as the delete's click does (measured on its own by BM_DeleteCard).
        const bool deleted = deleteListedCard(w);
        processEventsUntilIdle();
        plain.DeleteCard();
        if (!stored || !deleted || w.GridRows() != cards || !w.UnexpectedBox().empty()) {
            state.SkipWithError("the card was not stored and deleted as expected");
            break;
        }
        state.ResumeTiming();
    }
    setMedianCounters(state, handler, total);
    state.counters["floor_us"] = floor.MedianUs();
    // The two medians of this repetition side by side: the load of the machine changes
    // between repetitions far more than within one.
    state.counters["ratio"] = floor.MedianUs() > 0 ? handler.MedianUs() / floor.MedianUs() : 0;
    state.counters["floor_ficha_us"] = fichaFloor.MedianUs();
    state.counters["ratio_ficha"] =
        fichaFloor.MedianUs() > 0 ? handler.MedianUs() / fichaFloor.MedianUs() : 0;
}

// ---- showing the calculation page -------------------------------------------------------

// From the information page to the calculation page as on its first showing (the card list's
// query closed): the click on "&Efetuar calculos", the page's show step, the card list moved
// to its last row, and the events until idle (the page and the grid painted).
void BM_ShowCalculationPage(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    BenchWindow w(cards);
    benchsupport::Samples handler, total;
    for (auto _ : state) {
        state.PauseTiming();
        BenchWindow::Click(w.ui().btnminfo);
        w.Window().qryFicha2.Close();
        processEventsUntilIdle();
        state.ResumeTiming();

        const long long start = benchsupport::monotonicNs();
        BenchWindow::Click(w.ui().btnec);
        w.Window().qryFicha2.Last();
        const long long clicked = benchsupport::monotonicNs();
        processEventsUntilIdle();
        const long long idle = benchsupport::monotonicNs();
        handler.Add(clicked - start);
        total.Add(idle - start);

        state.PauseTiming();
        if (w.ui().pgctl->currentWidget() != w.ui().tbsCalculo || w.GridRows() != cards ||
            w.Window().qryFicha2.RecNo() != cards - 1 || !w.fakes.dialogs.shown.empty()) {
            state.SkipWithError("the calculation page did not come up on the last card");
            break;
        }
        state.ResumeTiming();
    }
    setMedianCounters(state, handler, total);
}

// ---- other operations with many cards ---------------------------------------------------

// "&Incluir Funcionário": a new card numbered, the list on its last row. Cancelled afterwards.
void BM_OpenCard(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    BenchWindow w(cards);
    BenchWindow::Click(w.ui().btnec);
    processEventsUntilIdle();
    for (auto _ : state) {
        BenchWindow::Click(w.ui().btnCalcF);
        processEventsUntilIdle();

        state.PauseTiming();
        const bool opened = w.Window().qryFicha.State() == data::DataSetState::Insert &&
                            w.Window().qryFicha.FieldByName("CONTROLE").AsInteger() == cards + 1;
        BenchWindow::Click(w.ui().btnCancelC);
        processEventsUntilIdle();
        if (!opened || !w.fakes.dialogs.shown.empty()) {
            state.SkipWithError("no card was opened");
            break;
        }
        state.ResumeTiming();
    }
}

// "&Excluir Funcionário" on the last card, answered Yes: the handler's own run (the card kept
// among the deleted cards and deleted, in one transaction, the card list mended and reopened)
// and the whole of it with the repaint, the operator's whole wait. A card is stored again
// afterwards.
void BM_DeleteCard(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    BenchWindow w(cards);
    BenchWindow::Click(w.ui().btnec);
    processEventsUntilIdle();
    w.Window().qryFicha2.Last();
    processEventsUntilIdle();
    benchsupport::Samples handler, total;
    for (auto _ : state) {
        w.fakes.dialogs.AnswerNext(true);
        const long long start = benchsupport::monotonicNs();
        BenchWindow::Click(w.ui().btnexcluir);
        const long long clicked = benchsupport::monotonicNs();
        processEventsUntilIdle();
        handler.Add(clicked - start);
        total.Add(benchsupport::monotonicNs() - start);

        state.PauseTiming();
        const bool deleted = w.GridRows() == cards - 1 && w.UnexpectedBox(1).empty();
        w.fakes.dialogs.Clear();
        w.EnterCard(31);
        BenchWindow::Click(w.ui().btnFinalC);
        processEventsUntilIdle();
        if (!deleted || w.GridRows() != cards || !w.fakes.dialogs.shown.empty()) {
            state.SkipWithError("the card was not deleted and stored again");
            break;
        }
        w.Window().qryFicha2.Last();
        processEventsUntilIdle();
        state.ResumeTiming();
    }
    setMedianCounters(state, handler, total);
}

// "&Zerar Funcionários" answered Yes, from the calculation page of a window over a full table of
// its own: the busy cursor, "Explosao.wav", every card kept among the deleted cards and deleted
// (one INSERT ... SELECT and the plain DELETE, nothing having been written since the list was
// read), both card queries reopened, the empty list painted: the operator's whole wait. Its
// floor, in the same round and in an order drawn at random: the two plain statements over a copy
// of the same table (benchsupport::plainKeptClearing). Counters: the medians of the handler's
// run and of the whole wait, the floor's, and the median of the ratios of the whole wait to the
// floor within each round.
void BM_ClearCards(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    testsupport::TempDataFolder floorFolder;
    std::mt19937 order(2468);
    benchsupport::Samples handler;
    benchsupport::PairedSamples paired;
    for (auto _ : state) {
        state.PauseTiming();
        bool cleared = false;
        long long floorNs = 0, totalNs = 0;
        {
            BenchWindow w(cards);
            BenchWindow::Click(w.ui().btnec);
            processEventsUntilIdle();
            benchsupport::copyCards(floorFolder.DatabaseFile(), cards);
            const bool floorFirst = order() % 2 == 0;
            if (floorFirst) {
                floorNs = benchsupport::plainKeptClearing(floorFolder.DatabaseFile());
            }
            w.fakes.dialogs.AnswerNext(true);
            state.ResumeTiming();

            const long long start = benchsupport::monotonicNs();
            BenchWindow::Click(w.ui().btnzerar);
            const long long returned = benchsupport::monotonicNs();
            processEventsUntilIdle();
            totalNs = benchsupport::monotonicNs() - start;
            handler.Add(returned - start);

            state.PauseTiming();
            if (!floorFirst) {
                floorNs = benchsupport::plainKeptClearing(floorFolder.DatabaseFile());
            }
            cleared = w.GridRows() == 0 && w.UnexpectedBox().empty() &&
                      w.fakes.sound.played.contains(QStringLiteral("Explosao.wav"));
        }
        if (!cleared) {
            state.SkipWithError("the cards were not cleared");
            break;
        }
        paired.Add(totalNs, floorNs);
        state.ResumeTiming();
    }
    state.counters["handler_us"] = handler.MedianUs();
    state.counters["total_us"] = paired.OperationMedianUs();
    state.counters["floor_us"] = paired.FloorMedianUs();
    state.counters["ratio"] = paired.MedianRatio();
}

// "&Imprimir Fichas" of every card to a destination that only counts the bytes, and after it,
// in the same iteration, the plain floor: the same rows read with sqlite3_step and their bytes
// built (benchsupport::plainPrintout). Counters: the medians of both, and the median of the
// ratios of each iteration.
void BM_PrintAllCards(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    BenchWindow w(cards);
    BenchWindow::Click(w.ui().btnec);
    processEventsUntilIdle();
    benchsupport::Samples printed, floor;
    std::vector<double> ratios;
    std::size_t floorBytes = 0;
    for (auto _ : state) {
        w.destinations.opened = 0;
        w.destinations.bytes = 0;
        w.fakes.dialogs.AnswerNext(true);
        const long long start = benchsupport::monotonicNs();
        BenchWindow::Click(w.ui().btnimprimir);
        processEventsUntilIdle();
        const long long took = benchsupport::monotonicNs() - start;

        state.PauseTiming();
        w.fakes.dialogs.Clear();
        const long long plain =
            benchsupport::plainPrintout(w.Folder().DatabaseFile(), std::string(), &floorBytes);
        // Every card goes out in one job, the floor's bytes.
        if (w.destinations.opened != 1 || w.destinations.bytes != floorBytes ||
            !w.UnexpectedBox().empty()) {
            state.SkipWithError("the cards were not printed in one job of the floor's bytes");
            break;
        }
        printed.Add(took);
        floor.Add(plain);
        ratios.push_back(static_cast<double>(took) / static_cast<double>(plain));
        state.ResumeTiming();
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["print_us"] = printed.MedianUs();
    state.counters["floor_us"] = floor.MedianUs();
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["bytes"] = static_cast<double>(w.destinations.bytes);
    state.counters["floor_bytes"] = static_cast<double>(floorBytes);
}

// ---- the card files -------------------------------------------------------------------

// Whether two files hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 16), by(1 << 16);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() ||
            !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) {
            return false;
        }
    }
    return !x && !y;
}

// An entry of the card list's menu ("Salvar em PDF...", "Exportar para planilha (CSV)...",
// "Exportar dias para planilha (CSV)..."), the save dialog answered with a new file: from the
// entry chosen to the file in place and said so in the status bar, events until idle. After it,
// in the same iteration, the floor: the same columns read with sqlite3_step, the same bytes built
// and written to a file made durable (benchsupport::plainCardFile). The spreadsheets must be the
// floor's byte for byte; a PDF (whose creation time differs) of the floor's size.
void BM_SaveCardFile(benchmark::State& state) {
    const auto kind = static_cast<benchsupport::CardFileKind>(state.range(0));
    const int cards = static_cast<int>(state.range(1));
    BenchWindow w(cards);
    BenchWindow::Click(w.ui().btnec);
    processEventsUntilIdle();
    auto* menu = w.ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
    QAction* entry = menu->actions().at(static_cast<int>(state.range(0)));
    const fs::path folder = w.Folder().Root() / "arquivos";
    fs::create_directories(folder);
    const std::string suffix = kind == benchsupport::CardFileKind::Pdf ? ".pdf" : ".csv";
    const fs::path saved = folder / ("cartoes" + suffix);
    const fs::path plain = folder / ("plano" + suffix);
    benchsupport::Samples took, floor;
    std::vector<double> ratios;
    std::size_t bytes = 0;
    for (auto _ : state) {
        w.fakes.files.answer = QString::fromStdString(saved.string());
        const long long start = benchsupport::monotonicNs();
        entry->trigger();
        processEventsUntilIdle();
        const long long saving = benchsupport::monotonicNs() - start;

        state.PauseTiming();
        std::size_t floorBytes = 0;
        const long long plainNs =
            benchsupport::plainCardFile(w.Folder().DatabaseFile(), kind, plain, &floorBytes);
        std::error_code ec;
        bytes = fs::file_size(saved, ec);
        const bool same =
            kind == benchsupport::CardFileKind::Pdf ? bytes == floorBytes : sameBytes(saved, plain);
        const bool told = w.Window().statusBar()->currentMessage().startsWith(
            QStringLiteral("Arquivo gravado: "));
        fs::remove(saved, ec);
        fs::remove(plain, ec);
        if (!same || !told || !w.fakes.dialogs.shown.empty()) {
            state.SkipWithError("the file was not saved whole, as the floor's bytes");
            break;
        }
        took.Add(saving);
        floor.Add(plainNs);
        ratios.push_back(static_cast<double>(saving) / static_cast<double>(plainNs));
        state.ResumeTiming();
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["save_us"] = took.MedianUs();
    state.counters["floor_us"] = floor.MedianUs();
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_StartUpEmptyWindow)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StartUpWindow)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_FinalizeCard)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowCalculationPage)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCard)->Arg(10000)->Arg(1000000)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteCard)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearCards)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintAllCards)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
// The spreadsheets (1, 2) at 10,000, 100,000 and 1,000,000 cards; the PDF pages (0), whose
// drawing takes most of a millisecond a card, once at 100,000 and 1,000,000 cards (a third of a
// million pages: minutes; bench/run-all.sh runs those two apart, once).
BENCHMARK(BM_SaveCardFile)
    ->ArgsProduct({{1, 2}, {10000, 100000, 1000000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCardFile)->Args({0, 10000})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCardFile)
    ->ArgsProduct({{0}, {100000, 1000000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::useOffscreenPlatform();
    QApplication app(argc, argv);
    // What the program's main sets up once for the process.
    prepareApplication();
    startup::speakPortuguese();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
