#include "widgets/BackgroundWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// What the work tells the box, read by the box's timer on the window's thread.
class SharedProgress final : public WorkProgress {
  public:
    void Report(std::int64_t done, std::int64_t total) override {
        done_ = done;
        total_ = total;
    }
    void Say(const QString& text) override {
        QMutexLocker lock(&mutex_);
        text_ = text;
        said_ = true;
    }
    bool Stopped() const override { return stopped_; }

    void Stop() { stopped_ = true; }
    std::int64_t Done() const { return done_; }
    std::int64_t Total() const { return total_; }
    bool TakeText(QString& text) {
        QMutexLocker lock(&mutex_);
        if (!said_) {
            return false;
        }
        said_ = false;
        text = text_;
        return true;
    }

  private:
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
    std::atomic<bool> stopped_{false};
    QMutex mutex_;
    QString text_;
    bool said_ = false;
};

// Esc asks the work to stop, as "Cancelar" does; the box stays until the work has returned.
class ProgressBox final : public QProgressDialog {
  public:
    using QProgressDialog::QProgressDialog;
    void reject() override { emit canceled(); }
};

// The bar counts in a range an int holds.
int scaled(std::int64_t value, std::int64_t total) {
    constexpr std::int64_t kSteps = 10000;
    return total <= 0 ? 0 : static_cast<int>(value * kSteps / total);
}

}  // namespace

WorkEnd runInBackground(QWidget* parent, const QString& title, const QString& label,
                        const std::function<void(WorkProgress&)>& work) {
    SharedProgress progress;
    std::exception_ptr failure;
    std::atomic<bool> ended{false};

    ProgressBox box(label, QStringLiteral("Cancelar"), 0, 0, parent);
    box.setObjectName(QStringLiteral("frmProgresso"));
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    // The box is shown by the loop below once the work has taken a moment, never by itself.
    box.setMinimumDuration(std::numeric_limits<int>::max());
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumWidth(360);
    QObject::connect(&box, &QProgressDialog::canceled, [&] {
        progress.Stop();
        box.setLabelText(QStringLiteral("Cancelando..."));
        if (QPushButton* cancel = box.findChild<QPushButton*>()) {
            cancel->setEnabled(false);
        }
    });

    const auto showProgress = [&] {
        const std::int64_t total = progress.Total();
        if (total > 0) {
            box.setMaximum(10000);
            box.setValue(scaled(progress.Done(), total));
        }
        QString text;
        if (!progress.Stopped() && progress.TakeText(text)) {
            box.setLabelText(text);
        }
    };

    std::mutex mutex;
    std::condition_variable done;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        ended = true;
        done.notify_all();
    });
    constexpr auto kShowAfter = std::chrono::milliseconds(400);
    const auto started = std::chrono::steady_clock::now();
    // The window's events go on while the work runs; the operator's input waits until the box is
    // on the screen, which then takes it alone (a short piece of work ends before the box ever
    // shows, as a handler would).
    for (;;) {
        if (!box.isVisible() && std::chrono::steady_clock::now() - started >= kShowAfter) {
            box.show();
        }
        QCoreApplication::processEvents(box.isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
        showProgress();
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::milliseconds(20), [&] { return ended.load(); })) {
            break;
        }
    }
    worker.join();
    box.hide();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return progress.Stopped() ? WorkEnd::Cancelled : WorkEnd::Finished;
}
