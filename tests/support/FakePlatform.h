#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace testsupport {

// A box the window showed, as the operator would have seen it.
struct Box {
    enum Kind { Message, Question, Choice, Error, Failure };
    Kind kind;
    QString title;
    QString text;
    bool busyCursor;  // the busy cursor was up while the box was shown
};

// Stands in for the operator at the modal boxes: it records every box and answers the
// questions from a queue (No when the queue is empty), and the choices from another (the last
// answer, as Esc, when it is empty).
class FakeDialogs : public platform::Dialogs {
public:
    void ShowMessage(const QString& text) override;
    bool Ask(const QString& text, const QString& title) override;
    int Choose(const QString& text, const QString& title, const QStringList& answers) override;
    void ShowError(const QString& text) override;
    void ShowFailure(const QString& text) override;

    void AnswerNext(bool yes) { answers.push_back(yes); }
    void ChooseNext(int answer) { choices.push_back(answer); }
    // The texts of the boxes shown so far, and forgets them.
    QStringList TakeTexts();
    void Clear() { shown.clear(); }

    std::vector<Box> shown;
    std::deque<bool> answers;
    std::deque<int> choices;
    QStringList offered;  // the answers of the last choice
    // Runs while a box is up, as if the operator looked at the window before answering.
    std::function<void(const Box&)> whileShown;

private:
    void record(Box::Kind kind, const QString& title, const QString& text);
};

// Sounds asked for, in order; nothing plays.
class FakeSound : public platform::Sound {
public:
    void Play(const QString& fileName) override;
    QStringList played;
    std::vector<bool> busyCursor;  // for each sound: the busy cursor was up when it started
};

// The desktop's open action: records the addresses and answers with `result`, at once, or,
// with `hold`, only at Answer (for the contexts still there), as a desktop that takes a while.
class FakeShell : public platform::Shell {
public:
  void Open(const QUrl& url, QObject* context, std::function<void(bool)> answer) override {
      opened.push_back(url);
      held.emplace_back(context, std::move(answer));
      if (!hold) {
          Answer(result);
      }
  }
  // Answers every open held so far.
  void Answer(bool yes) {
      for (auto& [context, answer] : std::exchange(held, {})) {
          if (context && answer) {
              answer(yes);
          }
      }
  }
    std::vector<QUrl> opened;
    bool result = true;
    bool hold = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> held;
};

class FakeClock : public platform::Clock {
public:
    QDateTime Now() const override { return now; }
    QDateTime now = QDateTime(QDate(2026, 12, 22), QTime(8, 30, 0));
};

class FakeVolumes : public platform::Volumes {
public:
    std::optional<std::uint32_t> SerialNumber(const std::string& root) override {
        roots.push_back(root);
        return serial;
    }
    std::optional<std::uint32_t> serial = 0x00AB12CDu;
    std::vector<std::string> roots;
};

class FakePrinters : public platform::Printers {
public:
    std::vector<std::string> InstalledPrinterNames() override { return names; }
    std::vector<std::string> names;
};

// Destinations that keep what was written; `failAt` makes the n-th open (1-based) fail. Each
// takes `kind` (raw bytes unless told), and counts in `closed` when it is closed.
class FakeDestinations : public print::DestinationOpener {
public:
    std::unique_ptr<print::Destination> Open(const std::string& name) override;
    std::vector<std::string> opened;
    std::string written;
    int failAt = 0;
    print::DocumentKind kind = print::DocumentKind::Raw;
    int closed = 0;
};

// Sounds and printers ready at once: the steps that wait for them run when asked; with `hold`,
// they run only at Release() (for the contexts still there), as when loading the sounds and
// printers takes a while.
class FakeReadiness : public platform::DeviceReadiness {
public:
    void WhenReady(QObject* context, std::function<void()> ready) override {
        ++asked;
        if (hold) {
            held.emplace_back(context, std::move(ready));
        } else {
            ready();
        }
    }
    void WaitUntilReady() override { ++waited; }
    void Release() {
        hold = false;
        for (auto& [context, ready] : std::exchange(held, {})) {
            if (context) {
                ready();
            }
        }
    }
    bool hold = false;
    int asked = 0;
    int waited = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held;
};

// Stands in for the operator at the save dialog: records each dialog, with what the window
// suggested, and answers with `answer` (nothing: the operator cancels).
class FakeFileDialogs : public platform::FileDialogs {
public:
    struct Asked {
        QString title;
        QString suggested;
        QString filter;
        bool busyCursor;  // the busy cursor was up while the dialog was shown
    };

    std::optional<QString> SaveFileName(const QString& title, const QString& suggested,
                                        const QString& filter) override;
    // The open dialog: recorded among `opened` (its folder as `suggested`), answered with
    // `openAnswer`.
    std::optional<QString> OpenFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;

    std::vector<Asked> asked;
    std::optional<QString> answer;
    std::vector<Asked> opened;
    std::optional<QString> openAnswer;
};

// Everything the window needs, with the fakes above; any piece can be swapped for a real one.
struct FakePlatform {
    FakeDialogs dialogs;
    FakeSound sound;
    FakeShell shell;
    FakeClock clock;
    FakeVolumes volumes;
    FakePrinters printers;
    FakeDestinations destinations;
    FakeReadiness devices;
    FakeFileDialogs files;

    platform::Printers* printersInUse = &printers;
    print::DestinationOpener* destinationsInUse = &destinations;

    platform::Platform Get() {
        return platform::Platform{
            dialogs, sound,   shell, clock, volumes, *printersInUse, *destinationsInUse,
            files,   devices};
    }
};

}  // namespace testsupport
