// The real program started from two program folders: at every start the alias "Horas" is
// pointed at Dados/ beside the executable, also on a machine that never had the alias file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "base/Settings.h"
#include "ui/USplash.h"
#include "data/Alias.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "tests/support/QtPrinters.h"
#include "ui_USplash.h"
#include "widgets/Looks.h"

namespace fs = std::filesystem;

namespace {

// A program folder holding a copy of the executable with its devices module and the chimes
// of the first showing, and Dados/ with the empty tables.
fs::path makeProgramFolder(const fs::path& at) {
    fs::create_directories(at);
    fs::copy_file(DALVEK_EXECUTABLE, at / "SistemaDalvek");
    fs::copy_file(DALVEK_DEVICES_MODULE, at / fs::path(DALVEK_DEVICES_MODULE).filename());
    fs::copy_file(DALVEK_CHIMES, at / "Sinos.wav");
    data::createDatabase(at / "Dados");
    return at;
}

// Tells whether any process has opened a file since the watch began (inotify).
class OpenWatch {
  public:
    explicit OpenWatch(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, file.c_str(), IN_OPEN) >= 0;
    }
    ~OpenWatch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Watching() const { return watching_; }
    bool Opened() {
        alignas(inotify_event) char events[4096];
        while (!opened_ && ::read(fd_, events, sizeof events) > 0) {
            opened_ = true;  // the only event watched for
        }
        return opened_;
    }

  private:
    int fd_;
    bool watching_ = false;
    bool opened_ = false;
};

QString aliasFileText(const fs::path& configHome) {
    QFile f(QString::fromStdString((configHome / "dalvek" / "aliases.conf").string()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Starts the copy of the program in its folder, with its own configuration folder, offscreen.
void start(QProcess& program, const fs::path& folder, const fs::path& configHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(folder.string()));
    program.start(QString::fromStdString((folder / "SistemaDalvek").string()), {});
}

// Starts the program in its folder and waits until its window has opened the tables (the
// database's shared-memory file appears) and the module of the sounds and printers beside it,
// loaded once the window is on the screen, has played the chimes of the first showing (the
// sound file is opened: without the module the program only beeps), then ends it.
void startAndStop(const fs::path& folder, const fs::path& configHome) {
    OpenWatch chimes(folder / "Sinos.wav");
    ASSERT_TRUE(chimes.Watching());
    QProcess program;
    start(program, folder, configHome);
    ASSERT_TRUE(program.waitForStarted(10000));
    const fs::path shm = folder / "Dados" / "dalvek.db-shm";
    const bool opened = QTest::qWaitFor([&] { return fs::exists(shm); }, 20000);
    const bool played = opened && QTest::qWaitFor([&] { return chimes.Opened(); }, 20000);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(10000);
    ASSERT_TRUE(opened) << "the window never opened the tables in " << folder;
    // The module of the sounds and printers beside it was loaded and used.
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(played) << errors.toStdString();
    EXPECT_FALSE(errors.contains("sem sons e sem impressoras")) << errors.toStdString();
}

// The libraries of the sounds and the printers are not loaded with the program: its module
// loads them while the window comes up. Nor is the server's library.
TEST(StartUp, TheProgramLeavesTheSoundAndPrinterLibrariesToItsModule) {
    const auto needed = [](const char* file) {
        QProcess readelf;
        readelf.start("readelf", {"--dynamic", file});
        EXPECT_TRUE(readelf.waitForFinished(10000));
        return QString::fromUtf8(readelf.readAllStandardOutput());
    };
    const QString program = needed(DALVEK_EXECUTABLE);
    ASSERT_TRUE(program.contains("libQt6Widgets")) << program.toStdString();
    EXPECT_FALSE(program.contains("libcups")) << program.toStdString();
    EXPECT_FALSE(program.contains("libQt6Multimedia")) << program.toStdString();
    // Nor the server's: libpq is loaded when a data folder names a server.
    EXPECT_FALSE(program.contains("libpq")) << program.toStdString();
    const QString module = needed(DALVEK_DEVICES_MODULE);
    EXPECT_TRUE(module.contains("libcups")) << module.toStdString();
    EXPECT_TRUE(module.contains("libQt6Multimedia")) << module.toStdString();
}

TEST(StartUp, TheAliasFollowsTheProgramFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    const fs::path configHome = root / "config";
    const fs::path first = makeProgramFolder(root / "primeira instalação");
    const fs::path second = makeProgramFolder(root / "segunda");

    // First start on a machine: there is no alias file at all.
    ASSERT_FALSE(fs::exists(configHome));
    startAndStop(first, configHome);
    const QString afterFirst = aliasFileText(configHome);
    EXPECT_TRUE(afterFirst.contains(QString::fromStdString((first / "Dados/").string())))
        << afterFirst;

    // The program moved: the next start points the alias at the new folder.
    startAndStop(second, configHome);
    const QString afterSecond = aliasFileText(configHome);
    EXPECT_TRUE(afterSecond.contains(QString::fromStdString((second / "Dados/").string())))
        << afterSecond;
    EXPECT_FALSE(afterSecond.contains(QString::fromStdString(first.string()))) << afterSecond;
    EXPECT_EQ(afterSecond.count("[Horas]", Qt::CaseInsensitive), 1) << afterSecond;
}

// The umask the running program creates its files with, as the kernel tells it.
mode_t umaskOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0777;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:")) {
            return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 0777;
}

// In a data folder shared by a group, a second user may open the tables in the moment SQLite has
// just created the files beside the database: the program's umask keeps them the group's from
// the start, whatever umask the user has. A private folder keeps the user's umask as it is.
TEST(StartUp, ASharedDataFolderKeepsNewFilesTheGroups) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    const fs::path shared = makeProgramFolder(root / "compartilhada");
    fs::permissions(shared / "Dados", fs::perms::group_write | fs::perms::set_gid,
                    fs::perm_options::add);
    const fs::path own = makeProgramFolder(root / "particular");
    fs::permissions(own / "Dados", fs::perms::group_write, fs::perm_options::remove);

    const mode_t userMask = ::umask(077);
    for (const auto& [folder, expected] :
         {std::pair{shared, mode_t{007}}, std::pair{own, mode_t{077}}}) {
        QProcess program;
        start(program, folder, root / "config");
        ASSERT_TRUE(program.waitForStarted(10000));
        const bool opened = QTest::qWaitFor(
            [&] { return fs::exists(folder / "Dados" / "dalvek.db-shm"); }, 20000);
        const mode_t mask = umaskOf(program.processId());
        program.kill();
        program.waitForFinished(10000);
        EXPECT_TRUE(opened) << folder;
        EXPECT_EQ(mask, expected) << folder;
    }
    ::umask(userMask);
}

// A damaged alias file ends the real program's start with the failure's own text (in the
// standard box and on the standard error stream): the tables are never opened, and the file is
// left byte for byte as it was.
TEST(StartUp, ADamagedAliasFileEndsTheStartWithItsTextAndStaysAsItWas) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    const fs::path configHome = root / "config";
    const fs::path folder = makeProgramFolder(root / "programa");
    const fs::path aliasFile = configHome / "dalvek" / "aliases.conf";
    fs::create_directories(aliasFile.parent_path());
    const QByteArray damaged("[Horas]\nTYPE=STANDARD\nPATH=/op/Dados/\n[Hor");
    {
        QFile f(QString::fromStdString(aliasFile.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    std::string text;
    try {
        data::AliasConfig(aliasFile).Load();
    } catch (const data::EngineError& e) {
        text = e.what();
    }
    ASSERT_FALSE(text.empty());

    QProcess program;
    start(program, folder, configHome);
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray errors;
    const bool reported = QTest::qWaitFor(
        [&] {
            errors += program.readAllStandardError();
            // The operator's sentence, then the engine's own text on the next line.
            return errors.contains(QByteArray::fromStdString(
                "A configuração do banco de dados está danificada.\n" + text));
        },
        20000);
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(reported) << errors.toStdString();
    EXPECT_FALSE(fs::exists(folder / "Dados" / "dalvek.db-shm")) << "the tables were opened";
    QFile f(QString::fromStdString(aliasFile.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_EQ(fs::directory_iterator(aliasFile.parent_path())->path(), aliasFile);
}

TEST(StartUp, TheSplashMatchesItsLayout) {
    TfrmSplash splash;
    EXPECT_EQ(splash.size(), QSize(282, 177));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(Qt::white));
    auto* ui = splash.findChild<QLabel*>("Label9");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->text(), "Aguarde o carregamento do sistema...");
    struct LabelLook {
        const char* name;
        QPoint at;
        const char* text;
        int pixels;
        bool bold;
        QColor color;
    };
    const QColor blue(0, 0, 0xFF), teal(0, 0x80, 0x80), navy(0, 0, 0x80);
    const LabelLook labels[] = {
        {"Label3", {96, 0}, "D A L V E K", 19, true, blue},
        {"Label1", {92, 0}, " D A L V E K", 19, true, teal},
        {"Label2", {0, 32}, "Calculo de Cartão Ponto", 27, true, teal},
        {"Label4", {2, 30}, "Calculo de Cartão Ponto", 27, true, navy},
        {"Label5", {0, 64}, "Versão.:    1.0", 19, true, teal},
        {"Label6", {2, 64}, "Versão.:    1.0", 19, true, navy},
        {"Label7", {192, 64}, "by  Tavelo", 19, true, teal},
        {"Label8", {194, 62}, "by  Tavelo", 19, true, navy},
    };
    for (const LabelLook& l : labels) {
        SCOPED_TRACE(l.name);
        auto* label = splash.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), l.at);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(label->font().pixelSize(), l.pixels);
        EXPECT_EQ(label->font().bold(), l.bold);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), l.color);
    }
    // The version reads as figures: "1" and "0" stand as tall as capitals, not as "I" and "o"
    // at the height of small letters (old-style figures).
    for (const char* name : {"Label5", "Label6"}) {
        SCOPED_TRACE(name);
        const QFontMetrics metrics(splash.findChild<QLabel*>(name)->font());
        const int small = metrics.tightBoundingRect(QStringLiteral("o")).height();
        for (const char* figure : {"1", "0"}) {
            EXPECT_GT(metrics.tightBoundingRect(QString::fromLatin1(figure)).height(),
                      small * 5 / 4)
                << figure;
        }
    }
    auto* contact = splash.findChild<QLabel*>("Label11");
    EXPECT_EQ(contact->pos(), QPoint(24, 8));
    EXPECT_EQ(contact->text(),
              QStringLiteral("Entre em contato com:   ") + QString::fromUtf8(settings::EmailContato));
    EXPECT_EQ(contact->font().pixelSize(), 11);
    EXPECT_EQ(contact->palette().color(QPalette::WindowText), blue);
    EXPECT_EQ(splash.findChild<QWidget*>("Panel1")->geometry(), QRect(0, 88, 281, 41));
    EXPECT_EQ(splash.findChild<QWidget*>("Panel2")->geometry(), QRect(0, 136, 281, 41));
}

}  // namespace
