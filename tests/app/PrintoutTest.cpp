// "&Imprimir Fichas" through the real window: stored cards printed to the queues of a real CUPS
// scheduler, one raw job per card, compared byte for byte with the golden printout.
#include <sqlite3.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QStatusBar>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "tests/app/CupsWindow.h"
#include "tests/support/RawDatabase.h"

namespace {

using testsupport::Box;
using testsupport::RawDatabase;

const QString kQuestion = QStringLiteral(
    "Esta opção imprimi a Ficha dos \rfuncionários em uma impressora matricial.\rVerifique se a "
    "impressora está com a opção\rcondensado ligado.\rDeseja Continuar ...");
const QString kWaiting = QStringLiteral("Aguarde a geração do relatório...");
const QString kPrinterError = QStringLiteral("Código do Erro: CL045IM\rErro na impressora.");
const std::string kEmptyLines = "\r\n\r\n\r\n";

std::string timeText(const calc::TimeValue& t) {
    char text[16];
    const auto s = t.Seconds();
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

// Stores a card with its number straight into FICHA, every column the printout reads bound
// from the row (null where the row has no value).
void storeCard(RawDatabase& db, int controle, const print::CardRow& row) {
    std::string columns = "CONTROLE, NOME, MES, T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR";
    for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
        for (int k = 1; k <= print::CardRow::kDays; ++k) {
            columns += std::string(", ") + prefix + std::to_string(k);
        }
    }
    const int count = 7 + 3 * print::CardRow::kDays;
    std::string marks = "?";
    for (int i = 1; i < count; ++i) {
        marks += ", ?";
    }
    const std::string sql = "INSERT INTO FICHA (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
    int at = 0;
    auto text = [&](const std::optional<std::string>& v) {
        ++at;
        if (v) {
            sqlite3_bind_text(s, at, v->c_str(), -1, SQLITE_TRANSIENT);
        }
    };
    sqlite3_bind_int(s, ++at, controle);
    for (const auto* v : {&row.NOME, &row.MES, &row.T_HNOTURNA, &row.T_EXTRA, &row.T_HDIURNA,
                          &row.H_MENOR}) {
        text(*v);
    }
    for (const auto& day : row.DIA) {
        ++at;
        if (day) {
            sqlite3_bind_int(s, at, *day);
        }
    }
    for (const auto* times : {&row.H_NOTURNA, &row.H_EXTRA}) {
        for (const auto& t : *times) {
            text(t ? std::optional<std::string>(timeText(*t)) : std::nullopt);
        }
    }
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
}

void storeCompany(RawDatabase& db, const std::string& name) {
    db.Exec("DELETE FROM Info");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db.Handle(), "INSERT INTO Info (Nome_Empresa) VALUES (?)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
}

// A destination of the real opener; the failures of its writing and closing are noted on
// their way out.
class WatchedDestination final : public print::Destination {
public:
    WatchedDestination(std::unique_ptr<print::Destination> real, std::vector<std::string>& failures)
        : real_(std::move(real)), failures_(failures) {}

    void Write(std::string_view bytes) override {
        watch([&] { real_->Write(bytes); });
    }
    void Close() override {
        watch([&] { real_->Close(); });
    }

private:
    void watch(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            failures_.push_back(e.what());
            throw;
        }
    }

    std::unique_ptr<print::Destination> real_;
    std::vector<std::string>& failures_;
};

// Stands between the window and the real CUPS opener: runs the test's steps before and after
// open n (from 1), and hands every destination on, watched.
class WatchingOpener final : public print::DestinationOpener {
public:
    explicit WatchingOpener(print::DestinationOpener& real) : real_(real) {}

    std::unique_ptr<print::Destination> Open(const std::string& name) override {
        const int n = ++opens_;
        if (beforeOpen) {
            beforeOpen(n);
        }
        auto destination = real_.Open(name);
        if (afterOpen) {
            afterOpen(n);
        }
        return std::make_unique<WatchedDestination>(std::move(destination), failures);
    }

    std::function<void(int)> beforeOpen;
    std::function<void(int)> afterOpen;
    std::vector<std::string> failures;

private:
    print::DestinationOpener& real_;
    int opens_ = 0;
};

class Printout : public testsupport::CupsWindowTest {
protected:
    // What the operator would have seen at one open of the destination.
    struct Seen {
        bool busyCursor;
        QString status;
        bool statusOnScreen;
        int cardRow;  // the current row of qryFicha2
    };

    // Whether the screen shows the status bar as it is now: what the window last put on the
    // screen there equals the status bar drawn afresh.
    bool StatusBarOnScreen() const {
        QStatusBar* bar = window->statusBar();
        const QPoint at = bar->mapTo(window.data(), QPoint(0, 0));
        const QImage screen = window->screen()
                                  ->grabWindow(window->winId(), at.x(), at.y(), bar->width(),
                                               bar->height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return screen == fresh;
    }

    virtual bool StoresCards() const { return true; }
    virtual void StoreCompany(RawDatabase& db) { storeCompany(db, testcards::kEmpresa); }

    void SetUp() override {
        cups.AddQueue("matricial", "parallel:/dev/lp0");
        cups.AddQueue("rede", "capture:/rede");
        {
            RawDatabase db(folder->DatabaseFile());
            StoreCompany(db);
            if (StoresCards()) {
                const auto cards = testcards::quatroFichas();
                for (std::size_t i = 0; i < cards.size(); ++i) {
                    storeCard(db, static_cast<int>(i) + 1, cards[i]);
                }
            }
        }
        opener.beforeOpen = [this](int n) {
            seen.push_back({BusyCursor(), window->statusBar()->currentMessage(),
                            StatusBarOnScreen(), window->qryFicha2.RecNo()});
            if (n == 1) {
                // Another card is stored while the printout runs: the printout does not see
                // it, a reopened card list does.
                RawDatabase(folder->DatabaseFile()).InsertCard(5, "Maria das Dores", "Abril");
            }
            if (const auto step = before.find(n); step != before.end()) {
                step->second();
            }
        };
        opener.afterOpen = [this](int n) {
            if (const auto step = after.find(n); step != after.end()) {
                step->second();
            }
        };
        StartWithCups(&opener);
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
        ASSERT_EQ(window->qryFicha2.RecordCount(), StoresCards() ? 4 : 0);
    }

    static bool BusyCursor() {
        return QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }

    // Picks the destination in the list with the arrow keys, answers the question and prints.
    void Print(const QString& destination, bool yes = true) {
        const int index = ui().ComboBox1->findText(destination);
        ASSERT_GE(index, 0) << destination;
        ui().ComboBox1->setFocus(Qt::TabFocusReason);
        while (ui().ComboBox1->currentIndex() < index) {
            QTest::keyClick(ui().ComboBox1, Qt::Key_Down);
        }
        ASSERT_EQ(ui().ComboBox1->currentText(), destination);
        fakes.dialogs.AnswerNext(yes);
        Click(ui().btnimprimir);
    }

    // Steps of the test run just before, or just after, open n (from 1) of the destination.
    std::map<int, std::function<void()>> before, after;

    std::optional<std::int32_t> CurrentCard() {
        const data::Field f = window->qryFicha2.FieldByName("CONTROLE");
        return f.IsNull() ? std::nullopt : std::optional<std::int32_t>(f.AsInteger());
    }

    void ExpectTheQuestionFirst() {
        ASSERT_FALSE(fakes.dialogs.shown.empty());
        const Box& q = fakes.dialogs.shown.front();
        EXPECT_EQ(q.kind, Box::Question);
        EXPECT_EQ(q.title, "Atenção");
        EXPECT_EQ(q.text, kQuestion);
        EXPECT_FALSE(q.busyCursor);
    }

    // Each open came with the busy cursor and the waiting text, on the card of its turn.
    void ExpectBusyAtEveryOpen(std::size_t opens) {
        ASSERT_EQ(seen.size(), opens);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("open " + std::to_string(i + 1));
            EXPECT_TRUE(seen[i].busyCursor);
            EXPECT_EQ(seen[i].status, kWaiting);
            EXPECT_TRUE(seen[i].statusOnScreen);
            EXPECT_EQ(seen[i].cardRow, static_cast<int>(i));
        }
    }

    // The jobs of the four cards as the golden files hold them: three empty lines after the
    // third.
    static std::vector<std::string> GoldenJobs() {
        const std::string finalizada = testcards::readGolden("finalizada.txt");
        return {finalizada, testcards::readGolden("vazia.txt"),
                testcards::readGolden("nome-longo.txt") + kEmptyLines, finalizada};
    }

    WatchingOpener opener{cupsOpener};
    std::vector<Seen> seen;
};

struct Target {
    const char* name;
    const char* destination;  // the entry picked in the list
    const char* queue;        // the queue that prints it
    const char* otherQueue;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class PrintoutTo : public Printout, public testing::WithParamInterface<Target> {};

// Four stored cards reach the picked printer as the golden printout, one job per card; the
// operator waits under the busy cursor and the waiting text, and then finds the card list
// reopened on its first card.
TEST_P(PrintoutTo, FourCardsArriveAsTheGoldenPrintout) {
    Print(QString::fromUtf8(GetParam().destination));

    ExpectTheQuestionFirst();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    ExpectBusyAtEveryOpen(4);
    cups.WaitUntilIdle();
    const std::string golden = testcards::readGolden("quatro-fichas.txt");
    const std::string captured = cups.Captured(GetParam().queue);
    EXPECT_EQ(testcards::printedLines(captured), testcards::printedLines(golden));
    EXPECT_EQ(captured, golden);
    EXPECT_EQ(cups.CapturedJobs(GetParam().queue), GoldenJobs());
    EXPECT_EQ(cups.Captured(GetParam().otherQueue), "");
    EXPECT_TRUE(cups.Jobs(GetParam().otherQueue).empty());

    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->qryFicha2.Active());
    EXPECT_EQ(window->qryFicha2.RecordCount(), 5) << "the card list was not reopened";
    EXPECT_EQ(window->qryFicha2.RecNo(), 0);
    EXPECT_EQ(CurrentCard(), 1);
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 5);
    EXPECT_EQ(ui().DBGrid1->currentIndex().row(), 0);
}

INSTANTIATE_TEST_SUITE_P(Destinations, PrintoutTo,
                         testing::Values(Target{"ParallelPort", "LPT1", "matricial", "rede"},
                                         Target{"NetworkPath", "\\\\localhost\\rede", "rede",
                                                "matricial"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Printout, NoToTheQuestionPrintsNothing) {
    Print(QStringLiteral("\\\\localhost\\rede"), false);

    ExpectTheQuestionFirst();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(seen.empty());
    cups.WaitUntilIdle();
    EXPECT_TRUE(cups.Jobs("rede").empty());
    EXPECT_TRUE(cups.Jobs("matricial").empty());
    EXPECT_NE(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->qryFicha2.RecNo(), 0);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 4);
}

// The queue refuses jobs from the fourth card on: CL045IM, after the first three cards and
// their three empty lines; the card list stays on the fourth card, not reopened.
TEST_F(Printout, AQueueThatRefusesTheFourthCardGivesCL045IM) {
    before[4] = [this] { cups.RejectJobs("rede"); };
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    ASSERT_EQ(fakes.dialogs.shown.size(), 2u);
    const Box& box = fakes.dialogs.shown[1];
    EXPECT_EQ(box.kind, Box::Message);
    EXPECT_EQ(box.title, "Sistema Dalvek");
    EXPECT_EQ(box.text, kPrinterError);
    EXPECT_FALSE(box.busyCursor);
    ExpectBusyAtEveryOpen(4);

    cups.WaitUntilIdle();
    const auto golden = GoldenJobs();
    EXPECT_EQ(cups.CapturedJobs("rede"),
              std::vector<std::string>(golden.begin(), golden.begin() + 3));
    const std::string captured = cups.Captured("rede");
    EXPECT_EQ(captured, golden[0] + golden[1] + golden[2]);
    EXPECT_TRUE(captured.ends_with("\r\n" + kEmptyLines));

    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(window->qryFicha2.RecNo(), 3);
    EXPECT_EQ(CurrentCard(), 4);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 4) << "the card list was reopened";
}

// The scheduler goes away once the second card's job is open: its writing or closing fails,
// and that failure reaches the standard box with its own text; nothing more is printed and the
// card list is not reopened.
TEST_F(Printout, AFailingWriteOrCloseReachesTheStandardBox) {
    before[2] = [this] { cups.WaitUntilIdle(); };
    after[2] = [this] { cups.Stop(); };
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    ASSERT_EQ(opener.failures.size(), 1u);
    ASSERT_EQ(fakes.dialogs.shown.size(), 2u);
    const Box& box = fakes.dialogs.shown[1];
    EXPECT_EQ(box.kind, Box::Failure);
    EXPECT_EQ(box.title, "Sistema Dalvek");
    EXPECT_EQ(box.text, QString::fromStdString(opener.failures[0]));
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_FALSE(box.busyCursor);
    ExpectBusyAtEveryOpen(2);

    EXPECT_EQ(cups.Captured("rede"), GoldenJobs()[0]);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(window->qryFicha2.RecNo(), 1);
    EXPECT_EQ(CurrentCard(), 2);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 4) << "the card list was reopened";
}

// How the company record can lack a name: the card's first line is then 46 spaces alone.
struct NoCompany {
    const char* name;
    const char* sql;  // what stands in Info, after it is emptied
};

void PrintTo(const NoCompany& c, std::ostream* os) { *os << c.name; }

class PrintoutWithoutCompanyName : public Printout, public testing::WithParamInterface<NoCompany> {
protected:
    void StoreCompany(RawDatabase& db) override {
        db.Exec("DELETE FROM Info");
        if (GetParam().sql != nullptr) {
            db.Exec(GetParam().sql);
        }
    }
};

TEST_P(PrintoutWithoutCompanyName, HeadsEveryCardWith46Spaces) {
    Print(QStringLiteral("\\\\localhost\\rede"));

    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    cups.WaitUntilIdle();
    const auto jobs = cups.CapturedJobs("rede");
    const auto golden = GoldenJobs();
    ASSERT_EQ(jobs.size(), golden.size());
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        SCOPED_TRACE("card " + std::to_string(k + 1));
        const auto lines = testcards::printedLines(jobs[k]);
        auto expected = testcards::printedLines(golden[k]);
        expected[0] = std::string(46, ' ');
        EXPECT_EQ(lines, expected);
    }
    EXPECT_EQ(CurrentCard(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Info, PrintoutWithoutCompanyName,
    testing::Values(NoCompany{"NoInfoRow", nullptr},
                    NoCompany{"NullName", "INSERT INTO Info (Nome_Empresa) VALUES (NULL)"},
                    NoCompany{"EmptyName", "INSERT INTO Info (Nome_Empresa) VALUES ('')"}),
    [](const auto& info) { return std::string(info.param.name); });

class PrintoutWithoutCards : public Printout {
protected:
    bool StoresCards() const override { return false; }
};

// No cards: after Yes the destination is never opened, and the card list is reopened empty.
TEST_F(PrintoutWithoutCards, OpensNoDestination) {
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(seen.empty());
    cups.WaitUntilIdle();
    EXPECT_TRUE(cups.Jobs("rede").empty());
    EXPECT_TRUE(cups.Jobs("matricial").empty());
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->qryFicha2.Active());
    EXPECT_TRUE(window->qryFicha2.IsEmpty());
    EXPECT_TRUE(window->qryFicha2.Eof());
}

}  // namespace
