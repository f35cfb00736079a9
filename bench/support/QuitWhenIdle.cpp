// Linked only into the benchmark's copies of the program and of the empty window: once the
// event loop has started and then found nothing left to do (window shown, show step done,
// every event handled), the process writes "idle <monotonic ns> peak <KiB>" (its peak resident
// size so far) to its standard output and ends its event loop (without closing the windows first). The program itself has no such
// seam: its main is compiled unchanged.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "bench/support/UntilIdle.h"

namespace {

void whenIdle() {
    if (QThread::currentThread()->loopLevel() == 0) {
        // Events handled before the event loop runs (Qt shows the splash with a pass of its
        // own): the start is not over yet. Posted again, it runs at the next pass.
        QTimer::singleShot(0, whenIdle);
        return;
    }
    benchsupport::processEventsUntilIdle();
    const long long now = benchsupport::monotonicNs();
    std::printf("idle %lld peak %ld\n", now, benchsupport::peakResidentKiB());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// Queued when the application object is made.
void quitWhenIdle() {
    QTimer::singleShot(0, whenIdle);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(quitWhenIdle)
