/*
 * Records what the window asks of the platform and answers from values the test has set
 * beforehand. The five kinds of box go through one recorder, which notes the busy cursor and runs
 * the test's callback before a queued answer is taken. File dialogs return a fixed answer, and
 * opened print destinations write into one string of their opener.
 */
#include "tests/support/FakePlatform.h"

#include <QApplication>
#include <stdexcept>

#include "platform/AppInfo.h"

namespace testsupport {

namespace {

// With no override cursor set, overrideCursor() is null, so that is tested before the shape.
bool busyCursorUp() {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

}  // namespace

void FakeSound::Play(const QString& fileName) {
    played.push_back(fileName);
    busyCursor.push_back(busyCursorUp());
}

void FakeDialogs::record(Box::Kind kind, const QString& title, const QString& text) {
    shown.push_back({kind, title, text, busyCursorUp()});
    // The box is already in the list when the callback runs, and the callback gets that very
    // element: the reference ends if it clears the list.
    if (whileShown) {
        whileShown(shown.back());
    }
}

void FakeDialogs::ShowMessage(const QString& text) {
    record(Box::Message, platform::kApplicationTitle, text);
}

bool FakeDialogs::Ask(const QString& text, const QString& title) {
    record(Box::Question, title, text);
    // Looked at only after the box was recorded, so whileShown can still queue the answer to this
    // very question.
    if (answers.empty()) {
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

int FakeDialogs::Choose(const QString& text, const QString& title, const QStringList& answers) {
    offered = answers;
    record(Box::Choice, title, text);
    if (choices.empty()) {
        // Here answers is the parameter, not the queue Ask uses: three answers offered give 2, the
        // index of the last.
        return static_cast<int>(answers.size()) - 1;
    }
    const int answer = choices.front();
    choices.pop_front();
    return answer;
}

void FakeDialogs::ShowError(const QString& text) {
    record(Box::Error, QStringLiteral("Error"), text);
}

void FakeDialogs::ShowFailure(const QString& text) {
    record(Box::Failure, platform::kApplicationTitle, text);
}

std::optional<QString> FakeFileDialogs::SaveFileName(const QString& title,
                                                     const QString& suggested,
                                                     const QString& filter) {
    asked.push_back({title, suggested, filter, busyCursorUp()});
    return answer;
}

std::optional<QString> FakeFileDialogs::OpenFileName(const QString& title, const QString& folder,
                                                     const QString& filter) {
    opened.push_back({title, folder, filter, busyCursorUp()});
    return openAnswer;
}

QStringList FakeDialogs::TakeTexts() {
    QStringList texts;
    for (const Box& b : shown) {
        texts << b.text;
    }
    shown.clear();
    return texts;
}

namespace {

// Holds references into its opener, which must therefore outlive it.
class KeptDestination : public print::Destination {
public:
  KeptDestination(std::string& sink, print::DocumentKind kind, int& closed)
      : sink_(sink), kind_(kind), closed_(closed) {}
  print::DocumentKind Kind() const override { return kind_; }
  void Write(std::string_view bytes) override { sink_.append(bytes); }
  void Close() override { ++closed_; }

private:
    std::string& sink_;
    print::DocumentKind kind_;
    int& closed_;
};

}  // namespace

std::unique_ptr<print::Destination> FakeDestinations::Open(const std::string& name) {
    opened.push_back(name);
    // The name is recorded first, so failAt = 2 throws on the second open with both names kept; 0
    // lets every open through.
    if (failAt > 0 && static_cast<int>(opened.size()) == failAt) {
        throw std::runtime_error("printer refused the job");
    }
    return std::make_unique<KeptDestination>(written, kind, closed);
}

}  // namespace testsupport
