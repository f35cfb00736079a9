// The desktop's open action as the program runs it: the guide handed to xdg-open, which the
// tests replace with scripts of their own, first on PATH, as desktops without a program for
// text files, with one that waits for its viewer, or with none at all. The answer comes without
// waiting for xdg-open, from how it ends within the grace time.
#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/QtServices.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class DesktopShell : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        root_ = temp_.path().toStdString();
        fs::create_directories(bin_);
        fs::create_directories(guide_.parent_path());
        std::ofstream(guide_) << "Sistema Dalvek\n";
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        ::setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

    // An xdg-open that tells its arguments (one a line) and that it started, runs `body`, and
    // tells that it ended (a line for each one that did).
    void FakeXdgOpen(const std::string& body) {
        const fs::path script = bin_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s\\n' \"$@\" > '" << (root_ / "argumentos").string()
                              << "'\n: > '" << started_.string() << "'\n"
                              << body << "\nstatus=$?\necho >> '" << ended_.string()
                              << "'\nexit $status\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // The body of an xdg-open that waits until the viewer is closed (`closed` appears).
    static std::string WaitingFor(const fs::path& closed) {
        return "i=0; while [ ! -e '" + closed.string() +
               "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done";
    }

    // Opens `url` and waits for the answer; nothing when none came.
    std::optional<bool> OpenAndWait(platform::DesktopShell& shell, const QUrl& url) {
        QObject context;
        std::vector<bool> answers;
        shell.Open(url, &context, [&](bool opened) { answers.push_back(opened); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 30000)) << "no answer";
        EXPECT_LE(answers.size(), 1u);
        return answers.empty() ? std::nullopt : std::optional<bool>(answers.front());
    }

    QUrl Guide() const { return QUrl::fromLocalFile(QString::fromStdString(guide_.string())); }

    QTemporaryDir temp_;
    fs::path root_;
    fs::path bin_ = fs::path(temp_.path().toStdString()) / "bin";
    fs::path guide_ = fs::path(temp_.path().toStdString()) / "guia do escritório" / "Leia-me.txt";
    fs::path started_ = fs::path(temp_.path().toStdString()) / "começou";
    fs::path ended_ = fs::path(temp_.path().toStdString()) / "terminou";
    std::string oldPath_;
};

// How xdg-open ends soon after it starts, and what the program takes from it.
TEST_F(DesktopShell, TakesTheGuideAsOpenedOnlyWhenXdgOpenDoesNotFail) {
    const struct {
        const char* name;
        const char* body;
        bool opened;
    } cases[] = {
        {"handed to the desktop's viewer", "exit 0", true},
        {"no program for text files",
         "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false},
        {"the terminal for a text viewer is missing",
         "echo '/usr/bin/xdg-open: 882: x-terminal-emulator: not found' >&2; exit 4", false},
        {"a failure after looking around a while", "sleep 0.3; exit 1", false},
        {"killed", "kill -9 $$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ended_);
        FakeXdgOpen(c.body);
        platform::DesktopShell shell;
        EXPECT_EQ(OpenAndWait(shell, Guide()), c.opened);
        // The guide is handed over as one argument, blanks and accents as they are.
        EXPECT_EQ(contentsOf(root_ / "argumentos"), guide_.string() + "\n");
    }
}

// Once xdg-open has found the viewer it may wait until the operator closes it: the answer comes
// after the grace time, while it still runs, and nothing waits for it or stops it.
TEST_F(DesktopShell, NeverWaitsForAnXdgOpenThatWaitsForItsViewer) {
    const fs::path closed = root_ / "visualizador fechado";
    FakeXdgOpen(WaitingFor(closed));
    platform::DesktopShell shell(std::chrono::milliseconds(1500));
    QObject context;
    std::vector<bool> answers;
    shell.Open(Guide(), &context, [&](bool opened) { answers.push_back(opened); });
    EXPECT_TRUE(answers.empty());  // Open returned while xdg-open runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 30000));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(fs::exists(started_));
    EXPECT_FALSE(fs::exists(ended_));  // still waiting for its viewer

    std::ofstream(closed) << "";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(ended_); }, 30000));
}

TEST_F(DesktopShell, AMissingGuideOrNoXdgOpenIsNotOpened) {
    FakeXdgOpen("exit 0");
    platform::DesktopShell shell;
    {
        SCOPED_TRACE("a guide that is not there");
        EXPECT_EQ(OpenAndWait(shell, QUrl::fromLocalFile(QString::fromStdString(
                                         (root_ / "nenhum" / "Leia-me.txt").string()))),
                  false);
        EXPECT_FALSE(fs::exists(started_));
    }
    {
        SCOPED_TRACE("a desktop without xdg-open");
        ::setenv("PATH", bin_.c_str(), 1);
        fs::remove(bin_ / "xdg-open");
        EXPECT_EQ(OpenAndWait(shell, Guide()), false);
    }
}

// An answer for a window that is gone by then is not given: two opens at once, the first for a
// window closed at once; once the second has its answer, the first's time has passed too.
TEST_F(DesktopShell, GivesNoAnswerToAContextThatIsGone) {
    const fs::path closed = root_ / "visualizador fechado";
    FakeXdgOpen(WaitingFor(closed));
    platform::DesktopShell shell(std::chrono::milliseconds(1500));
    auto gone = std::make_unique<QObject>();
    QObject there;
    bool goneAnswered = false;
    bool thereAnswered = false;
    shell.Open(Guide(), gone.get(), [&](bool) { goneAnswered = true; });
    shell.Open(Guide(), &there, [&](bool) { thereAnswered = true; });
    gone.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thereAnswered; }, 30000));
    EXPECT_FALSE(goneAnswered);
    std::ofstream(closed) << "";
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentsOf(ended_) == "\n\n"; }, 30000));
}

}  // namespace
