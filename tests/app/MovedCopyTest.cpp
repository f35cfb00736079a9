// A copy of the program moved to a folder of its own opens the guide beside it when the install
// folder fixed at build time has none, and shows it itself when the desktop cannot open it: the
// window, in a process of its own (dalvek-help-driver), clicks "&Ajuda" and tells what the
// desktop was asked to open and what it showed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>

#include "base/Settings.h"
#include "data/Schema.h"

namespace fs = std::filesystem;

namespace {

const QString kMissing = QStringLiteral("box Não foi possível localizar o arquivo Leia-me.txt");

// The driver's lines, started from its folder with a configuration folder of its own.
QStringList runHelpDriver(const fs::path& folder, const fs::path& configHome,
                          const QStringList& arguments = {}) {
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    driver.setProcessEnvironment(env);
    driver.setWorkingDirectory(QString::fromStdString(folder.string()));
    driver.start(QString::fromStdString((folder / "dalvek-help-driver").string()), arguments);
    EXPECT_TRUE(driver.waitForFinished(30000));
    EXPECT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    return QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(MovedCopy, OpensTheGuideBesideItWhenTheInstallFolderHasNone) {
    if (fs::exists(settings::HelpFile)) {
        GTEST_SKIP() << settings::HelpFile << " exists: the program opens that one";
    }
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    struct Case {
        const char* folder;
        bool withGuide;
    };
    for (const Case& c : {Case{"cópia movida", true}, Case{"sem guia", false}}) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = root / c.folder;
        fs::create_directories(folder);
        fs::copy_file(DALVEK_HELP_DRIVER, folder / "dalvek-help-driver");
        data::createDatabase(folder / "Dados");
        if (c.withGuide) {
            fs::copy_file(DALVEK_GUIDE, folder / "Leia-me.txt");
        }
        const QStringList lines = runHelpDriver(folder, root / "config");
        const QString opened = QString::fromStdString(
            c.withGuide ? (folder / "Leia-me.txt").string() : std::string(settings::HelpFile));
        EXPECT_EQ(lines.value(0), QStringLiteral("open ") + opened)
            << lines.join('\n').toStdString();
        EXPECT_EQ(lines.size(), c.withGuide ? 1 : 2) << lines.join('\n').toStdString();
        if (!c.withGuide) {
            EXPECT_EQ(lines.value(1), kMissing);
        }
    }
}

// A desktop with no program for text files (the open fails, as xdg-open does there): the
// program shows the guide in a read-only window of its own, which Esc closes; without a guide
// the operator is told it is missing, as before.
TEST(MovedCopy, ShowsTheGuideItselfWhenTheDesktopCannotOpenIt) {
    if (fs::exists(settings::HelpFile)) {
        GTEST_SKIP() << settings::HelpFile << " exists: the program opens that one";
    }
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    for (const bool withGuide : {true, false}) {
        SCOPED_TRACE(withGuide ? "with its guide" : "without a guide");
        const fs::path folder = root / (withGuide ? "com guia" : "sem guia");
        fs::create_directories(folder);
        fs::copy_file(DALVEK_HELP_DRIVER, folder / "dalvek-help-driver");
        data::createDatabase(folder / "Dados");
        if (withGuide) {
            fs::copy_file(DALVEK_GUIDE, folder / "Leia-me.txt");
        }
        const QStringList lines =
            runHelpDriver(folder, root / "config", {QStringLiteral("sem-programa")});
        const QString guide = QString::fromStdString((folder / "Leia-me.txt").string());
        const QStringList expected =
            withGuide ? QStringList{QStringLiteral("open ") + guide,
                                    QStringLiteral("viewer Ajuda do Sistema Dalvek - Leia-me.txt"),
                                    QStringLiteral("shows ") + guide, QStringLiteral("read-only"),
                                    QStringLiteral("closed")}
                      : QStringList{QStringLiteral("open ") + QString::fromUtf8(settings::HelpFile),
                                    kMissing};
        EXPECT_EQ(lines, expected) << lines.join('\n').toStdString();
    }
}

}  // namespace
