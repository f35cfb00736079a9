#include "bench/support/UntilIdle.h"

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

}  // namespace benchsupport
