#include "bench/support/UntilIdle.h"

#include <time.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace benchsupport {

int processEventsUntilIdle(int maxPasses) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int passes = 0;
    // A pass that dispatched nothing means no event, timer or source was ready.
    while (passes < maxPasses && dispatcher->processEvents(QEventLoop::AllEvents)) {
        ++passes;
    }
    return passes;
}

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace benchsupport
