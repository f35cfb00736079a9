// One measurement of peak memory, in a process of its own: bench_process starts it and reads
// the peak resident size it writes when it ends.
//
//   bench_memory_probe empty               an empty main window, shown and idle
//   bench_memory_probe program <folder>    the real main window over <folder>/Dados (the alias
//                                          file is in XDG_CONFIG_HOME): shown and idle, the
//                                          calculation page shown, the card list scrolled page
//                                          by page through its rows (at most 2,000 pages spread
//                                          over them), and every card printed
//                                          to a destination that only counts the bytes
//
// Qt's offscreen platform unless another is asked for. Writes "peak <KiB>", its peak resident
// size, at the end; exit status 0 when every step did what it should.
#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "ui/Uprincipal.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/UntilIdle.h"
#include "data/StandardQueries.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDataFolder.h"
#include "ui_Uprincipal.h"
#include "widgets/Looks.h"

using benchsupport::processEventsUntilIdle;

namespace {

int emptyWindow() {
    QMainWindow window;
    window.show();
    processEventsUntilIdle();
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed() ? 0 : 2;
}

int program(const std::filesystem::path& folder) {
    looks::installFontSubstitutes();
    data::registerHoras(data::Session::Default(), folder);
    testsupport::FakePlatform fakes;
    benchsupport::CountingDestinations destinations;
    fakes.printers.names = {"Epson em LPT1:"};
    fakes.destinationsInUse = &destinations;
    platform::Platform services = fakes.Get();
    auto* window = new Tfrmprincipal(services);
    Ui::Tfrmprincipal& ui = *window->Form();
    window->show();
    processEventsUntilIdle();

    ui.btnec->click();
    processEventsUntilIdle();
    const int cards = ui.DBGrid1->model()->rowCount();

    // The card list scrolled from its first row to its last, page by page: every row comes into
    // view once, or, for a list of more than 2,000 pages, 2,000 pages spread evenly over it.
    QScrollBar* bar = ui.DBGrid1->verticalScrollBar();
    const int step = std::max(bar->pageStep(), (bar->maximum() - bar->minimum()) / 2000);
    for (int value = bar->minimum(); value < bar->maximum(); value += step) {
        bar->setValue(value);
        processEventsUntilIdle();
    }
    bar->setValue(bar->maximum());
    processEventsUntilIdle();

    fakes.dialogs.AnswerNext(true);
    ui.btnimprimir->click();
    processEventsUntilIdle();
    // Every card in one job; none when there is no card.
    const bool ok = destinations.opened == (cards > 0 ? 1 : 0) &&
                    (cards == 0 || destinations.bytes > 0) && fakes.dialogs.shown.size() == 1 &&
                    fakes.dialogs.shown[0].kind == testsupport::Box::Question;
    std::printf("cards %d jobs %d bytes %zu\n", cards, destinations.opened, destinations.bytes);
    window->close();
    delete window;
    return ok ? 0 : 3;
}

}  // namespace

int main(int argc, char* argv[]) {
    benchsupport::useOffscreenPlatform();
    QApplication app(argc, argv);
    int status = -1;
    if (argc == 2 && std::strcmp(argv[1], "empty") == 0) {
        status = emptyWindow();
    } else if (argc == 3 && std::strcmp(argv[1], "program") == 0) {
        status = program(argv[2]);
    }
    if (status >= 0) {
        std::printf("peak %ld\n", benchsupport::peakResidentKiB());
        return status;
    }
    std::fprintf(stderr, "usage: %s empty | program <program folder>\n", argv[0]);
    return 1;
}
