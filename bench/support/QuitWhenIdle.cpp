// Linked only into the benchmark's copies of the program and of the floors: once the event loop
// has started and then found nothing left to do (window shown, show step done, every event
// handled), the process writes "idle <monotonic ns> peak <KiB>" (its peak resident size so far)
// to its standard output. The program's main window also gets its sounds and printers ready
// off its thread once it is on the screen and then runs the steps that need them (its
// "devicesStarted" property turns true): the process waits for those as well, then writes
// "started <monotonic ns>", and ends its event loop (without closing the windows first). With
// DALVEK_BENCH_PICTURE set, the main window's picture at the idle moment goes to that file (PNG),
// the clock's seconds blanked, so that the floor's window can be compared with the program's.
// The program itself has no such seam: its main is compiled unchanged.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "bench/support/UntilIdle.h"

namespace {

// False while a window has the property "devicesStarted" and it is not yet true.
bool devicesStarted() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QVariant started = w->property("devicesStarted");
        if (started.isValid() && !started.toBool()) {
            return false;
        }
    }
    return true;
}

void whenStarted() {
    benchsupport::processEventsUntilIdle();
    if (!devicesStarted()) {
        QTimer::singleShot(1, whenStarted);
        return;
    }
    std::printf("started %lld\n", benchsupport::monotonicNs());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// The main window as it looks, into `file`, with the label of the clock's time painted over.
void savePicture(const char* file) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<QMainWindow*>(w) == nullptr) {
            continue;
        }
        QPixmap picture = w->grab();
        if (auto* clock = w->findChild<QLabel*>(QStringLiteral("Label19"))) {
            QPainter painter(&picture);
            painter.fillRect(QRect(clock->mapTo(w, QPoint(0, 0)), clock->size()), Qt::black);
        }
        picture.save(QString::fromLocal8Bit(file), "PNG");
    }
}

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
    if (const char* file = std::getenv("DALVEK_BENCH_PICTURE"); file != nullptr && *file) {
        savePicture(file);
    }
    whenStarted();
}

// Queued when the application object is made.
void quitWhenIdle() {
    QTimer::singleShot(0, whenIdle);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(quitWhenIdle)
