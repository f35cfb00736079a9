// A damaged database file met at start: the window's show step reports the engine's error, with
// the file's path, in the standard box, and nothing writes to the file: it is byte for byte as
// it was after the window has come and gone, also when the operator tries the other pages.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "data/Session.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Box;
using testsupport::RawDatabase;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites part of a file in place.
void overwrite(const fs::path& file, std::size_t at, const std::string& bytes) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string garbage(std::size_t size) {
    std::string g(size, '\0');
    unsigned x = 12345;
    for (char& c : g) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return g;
}

// Where the tables of a database lie, read before it is damaged.
struct Layout {
    std::size_t pageSize;
    std::size_t pages;
    std::size_t infoRoot;
    std::size_t fichaRoot;
};

struct Damage {
    const char* name;
    std::function<void(const fs::path&, const Layout&)> apply;
    const char* why;   // in the engine's text
    const char* sentence;  // the first line, for the operator
    int showFailures;  // boxes of the show step: 2 when Info cannot be read, 1 for FICHA only
};

void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.name;
}

class DamagedDatabase : public testsupport::MainWindowTest,
                        public ::testing::WithParamInterface<Damage> {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        {
            // Enough cards that each table has pages of its own beyond the first.
            RawDatabase db(folder->DatabaseFile());
            db.Exec("INSERT INTO Info VALUES ('ACME', '22:00:00', '05:00:00')");
            db.Exec("BEGIN");
            for (int i = 1; i <= 200; ++i) {
                db.InsertCard(i, "Funcionário número " + std::to_string(i), "Março");
            }
            db.Exec("COMMIT");
            layout.pageSize = static_cast<std::size_t>(*db.Int("PRAGMA page_size"));
            layout.infoRoot = static_cast<std::size_t>(
                *db.Int("SELECT rootpage FROM sqlite_schema WHERE name = 'Info'"));
            layout.fichaRoot = static_cast<std::size_t>(
                *db.Int("SELECT rootpage FROM sqlite_schema WHERE name = 'FICHA'"));
        }  // the last connection: the journal goes into the file and is removed
        ASSERT_FALSE(fs::exists(folder->DatabaseFile().string() + "-wal"));
        layout.pages = fs::file_size(folder->DatabaseFile()) / layout.pageSize;
        ASSERT_GT(layout.pages, 3u);
        GetParam().apply(folder->DatabaseFile(), layout);
        damaged = bytesOf(folder->DatabaseFile());
    }

    Layout layout{};
    std::string damaged;
};

TEST_P(DamagedDatabase, IsReportedWithTheEnginesTextAndNeverWritten) {
    StartWindow();
    const std::string path = folder->DatabaseFile().string();
    ASSERT_EQ(fakes.dialogs.shown.size(), static_cast<std::size_t>(GetParam().showFailures))
        << fakes.dialogs.TakeTexts().join("|").toStdString();
    for (const Box& box : fakes.dialogs.shown) {
        EXPECT_EQ(box.kind, Box::Failure);
        EXPECT_EQ(box.title, "Sistema Dalvek");
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(GetParam().sentence) + "\r"))
            << box.text.toStdString();
        EXPECT_NE(box.text.toStdString().find(GetParam().why), std::string::npos)
            << box.text.toStdString();
        EXPECT_NE(box.text.toStdString().find(path), std::string::npos) << box.text.toStdString();
    }
    EXPECT_FALSE(window->qryFicha.Active());
    EXPECT_TRUE(window->isVisible());
    fakes.dialogs.Clear();

    // The operator tries the card page and the company page; whatever they report, nothing is
    // written.
    Click(ui().btnec);
    if (ui().btnCalcF->isEnabled() && ui().pgctl->currentWidget() == ui().tbsCalculo) {
        fakes.dialogs.AnswerNext(true);
        Click(ui().btnzerar);
    }
    Click(ui().btnminfo);
    Click(ui().btnAlterar);
    Click(ui().btnCancelar);

    CloseWindow();
    folder->Session().Close();
    EXPECT_EQ(bytesOf(folder->DatabaseFile()), damaged);
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedDatabase,
    ::testing::Values(
        Damage{"NotADatabaseAtAll",
               [](const fs::path& f, const Layout&) {
                   writeBytes(f, "Relatório de horas, não um banco de dados.\n" + garbage(9000));
               },
               "file is not a database", "O banco de dados está danificado.", 2},
        Damage{"HeaderOverwritten",
               [](const fs::path& f, const Layout&) { overwrite(f, 0, garbage(100)); },
               "file is not a database", "O banco de dados está danificado.", 2},
        Damage{"EmptyFile", [](const fs::path& f, const Layout&) { writeBytes(f, ""); },
               "no such table: Info", "A tabela Info não foi encontrada no banco de dados.", 2},
        Damage{"CutShortAfterItsFirstPage",
               [](const fs::path& f, const Layout& l) { fs::resize_file(f, l.pageSize); },
               "database disk image is malformed", "O banco de dados está danificado.", 2},
        Damage{"SchemaPageOverwritten",
               [](const fs::path& f, const Layout& l) {
                   overwrite(f, 100, garbage(l.pageSize - 100));
               },
               "malformed", "O banco de dados está danificado.", 2},
        Damage{"CompanyTablePageOverwritten",
               [](const fs::path& f, const Layout& l) {
                   overwrite(f, (l.infoRoot - 1) * l.pageSize, garbage(l.pageSize));
               },
               "database disk image is malformed", "O banco de dados está danificado.", 2},
        Damage{"CardTablePageOverwritten",
               [](const fs::path& f, const Layout& l) {
                   overwrite(f, (l.fichaRoot - 1) * l.pageSize, garbage(l.pageSize));
               },
               "database disk image is malformed", "O banco de dados está danificado.", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
