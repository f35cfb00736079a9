// Work off the window's thread with its progress box: how it ends, what it shows, and that the
// operator can stop it.
#include "widgets/BackgroundWork.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Finds the box through Qt's active modal widget, so the result is null when no modal widget is up
// or when it is not a QProgressDialog.
QProgressDialog* progressBox() {
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
}

// Runs `look` on the window's thread every few milliseconds while the work runs.
class Watch {
  public:
    // The timer fires only while the window's thread handles events, so `look` runs during the
    // work only if the wait for it keeps the event loop going. Whatever `look` captures by
    // reference must be declared before the Watch, to outlive its timer.
    explicit Watch(std::function<void()> look) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, look);
        timer_.start();
    }

  private:
    QTimer timer_;
};

TEST(BackgroundWork, AShortPieceOfWorkEndsWithoutABox) {
    bool seen = false;
    // Latches, so a box seen at one tick and gone by the next still counts.
    Watch watch([&] { seen = seen || progressBox() != nullptr; });
    int ran = 0;
    EXPECT_EQ(runInBackground(nullptr, "Exportar", "Gravando...", [&](WorkProgress&) { ++ran; }),
              WorkEnd::Finished);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(seen);
}

TEST(BackgroundWork, TheBoxShowsHowFarItGotAndTheOperatorCanStopIt) {
    int shownValue = -1;
    QString shownText;
    Watch watch([&] {
        QProgressDialog* box = progressBox();
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // A value above 0 means a report has reached the box; shownValue leaves -1 on that tick,
        // so Escape is pressed only once.
        if (box->value() > 0 && shownValue < 0) {
            shownValue = box->value();
            shownText = box->labelText();
            EXPECT_EQ(box->windowTitle(), "Espelho de ponto");
            QTest::keyClick(box, Qt::Key_Escape);  // the operator cancels
        }
    });
    std::atomic<bool> sawStop{false};
    const WorkEnd end = runInBackground(
        nullptr, "Espelho de ponto", "Desenhando...", [&](WorkProgress& progress) {
            progress.Report(25, 100);
            progress.Say("Cartão 25 de 100");
            // The deadline ends the work even when no stop arrives; sawStop then stays false and
            // the test fails instead of hanging.
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!progress.Stopped() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(5ms);
            }
            sawStop = progress.Stopped();
        });
    EXPECT_EQ(end, WorkEnd::Cancelled);
    EXPECT_TRUE(sawStop);
    // 25 of 100 shown as 2500 puts the full bar at 10000 steps.
    EXPECT_EQ(shownValue, 2500);  // a quarter of the bar
    EXPECT_EQ(shownText, "Cartão 25 de 100");
    EXPECT_EQ(progressBox(), nullptr);  // gone once the work returned
}

TEST(BackgroundWork, AFailureOfTheWorkIsThrownOnTheWindowsThread) {
    const auto caller = std::this_thread::get_id();
    // Starts as the id of no thread, which also differs from caller; it is set before the throw,
    // so reaching the handler with the work's own text shows it was filled in.
    std::thread::id worker;
    try {
        runInBackground(nullptr, "Importar", "Lendo...", [&](WorkProgress&) {
            worker = std::this_thread::get_id();
            throw std::runtime_error("arquivo ilegível");
        });
        ADD_FAILURE() << "the failure was not thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "arquivo ilegível");
        EXPECT_EQ(std::this_thread::get_id(), caller);
    }
    EXPECT_NE(worker, caller);
}

}  // namespace
