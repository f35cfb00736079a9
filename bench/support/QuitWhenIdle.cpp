// Linked only into the benchmark's copies of the program and of the empty window: once the
// event loop has started and then found nothing left to do (window shown, show step done,
// every event handled), the process writes "idle <monotonic ns>" to its standard output and
// quits. The program itself has no such seam: its main is compiled unchanged.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "bench/support/UntilIdle.h"

namespace {

void quitWhenIdle() {
    // Queued now, when the application object is made; runs in the first pass of the event
    // loop, after everything main does before it.
    QTimer::singleShot(0, [] {
        benchsupport::processEventsUntilIdle();
        std::printf("idle %lld\n", benchsupport::monotonicNs());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(quitWhenIdle)
