// Every write of the window against the causes that stop a write: another program holding the
// database locked, the database file, its data folder, or the whole disk turned read-only. A
// refused write shows its messages and keeps the pending card or company edit (or the cards it
// would have removed, none of them among the deleted cards), and the same action succeeds once
// the cause is gone, with what it removed among the deleted cards. A read-only data folder does not stop a write that needs no new file there: the database's
// write-ahead log and its index exist already, so the write goes through whole; a database kept
// with a rollback journal, which a write has to make beside it, is refused. Each coded box also
// leaves one line on standard error with its code and the failure's own text, where the cause
// can be read.
#include <QApplication>
#include <QTableView>
#include <functional>
#include <memory>
#include <tuple>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/StandardError.h"
#include "tests/ui/CardSteps.h"

namespace fs = std::filesystem;

namespace {

using testsupport::RawDatabase;
using testsupport::TempDataFolder;

QString coded(const char* code, const char* message) {
    return QStringLiteral("Código do Erro: ") + code + "\r" + QString::fromUtf8(message);
}

const QString kPostError =
    QStringLiteral("Funcionário não gravado por problemas no sistema operacional");

class WriteFaults;

struct Cause {
    const char* name;
    bool refusesWrites;  // every write of the database is refused while it lasts
    const char* reason;  // what the engine says of it; nullptr: it depends on the write
    std::function<std::shared_ptr<void>(TempDataFolder&, RawDatabase& other)> make;
    std::function<void(RawDatabase& other)> before = {};  // before the window starts
};

struct Write {
    const char* name;
    std::function<void(RawDatabase& other)> storeBefore;  // before the window starts
    std::function<void(WriteFaults&)> prepare;            // the pending work, if any
    std::function<void(WriteFaults&)> act;
    QStringList refused;       // the boxes of a refused write
    QStringList done;          // the boxes of a write that went through
    std::function<void(WriteFaults&)> expectKept;
    std::function<void(WriteFaults&)> expectDone;
};

void PrintTo(const Cause& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const Write& w, std::ostream* out) {
    *out << w.name;
}

class WriteFaults : public testsupport::MainWindowTest,
                    public ::testing::WithParamInterface<std::tuple<Cause, Write>> {
  public:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        if (const Cause& cause = std::get<0>(GetParam()); cause.before) {
            cause.before(other);
        }
        std::get<1>(GetParam()).storeBefore(other);
        StartWindow();
    }

    using MainWindowTest::Click;
    using MainWindowTest::fakes;
    using MainWindowTest::Focus;
    using MainWindowTest::ui;
    using MainWindowTest::window;

    std::vector<std::int64_t> Cards() {
        return other.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1");
    }

    // Another program with the database open for the whole test. (Within one process, a
    // connection closed while others hold the file could hand its descriptor to the next one,
    // which no other program would do.)
    RawDatabase other{folder->DatabaseFile()};
};

// ---- the causes

std::shared_ptr<void> readOnly(std::vector<fs::path> paths) {
    return std::make_shared<testsupport::ReadOnlyFiles>(paths);
}

const Cause kCauses[] = {
    {"LockedByAnotherProgram", true, "database is locked",
     [](TempDataFolder&, RawDatabase& other) {
         other.Exec("BEGIN IMMEDIATE");
         return std::shared_ptr<void>(nullptr, [&other](void*) { other.Exec("ROLLBACK"); });
     }},
    {"ReadOnlyDatabaseFile", true, "attempt to write a readonly database",
     [](TempDataFolder& f, RawDatabase&) { return readOnly({f.DatabaseFile()}); }},
    {"ReadOnlyDataFolder", false, nullptr,
     [](TempDataFolder& f, RawDatabase&) { return readOnly({f.DataFolder()}); }},
    {"ReadOnlyDataFolderOfARollbackJournal", true, "attempt to write a readonly database",
     [](TempDataFolder& f, RawDatabase&) { return readOnly({f.DataFolder()}); },
     [](RawDatabase& other) { other.Exec("PRAGMA journal_mode = DELETE"); }},
    // Every folder and file of the data, as on a disk remounted read-only.
    {"ReadOnlyDisk", true, "attempt to write a readonly database",
     [](TempDataFolder& f, RawDatabase&) {
         std::vector<fs::path> all{f.ProgramFolder(), f.DataFolder()};
         for (const auto& entry : fs::directory_iterator(f.DataFolder())) {
             all.push_back(entry.path());
         }
         return readOnly(all);
     }},
};

// ---- the writes

constexpr cardsteps::Day kDay{6, "08:00", "08:00", "12:00", "13:00", "18:15"};

const Write kFinalize{
    "FinalizingACard",
    [](RawDatabase& other) { other.InsertCard(1, "Um"); },
    [](WriteFaults& t) {
        t.Click(t.ui().btnec);
        cardsteps::openCard(*t.window, QStringLiteral("Persistente"), 4);
        cardsteps::saveDay(*t.window, t.fakes.dialogs, kDay, true);
    },
    [](WriteFaults& t) { t.Click(t.ui().btnFinalC); },
    {kPostError, coded("CL006F", "Erro ao finalizar calculos.")},
    {},
    [](WriteFaults& t) {
        EXPECT_EQ(t.window->qryFicha.State(), data::DataSetState::Insert);
        EXPECT_EQ(t.window->qryFicha.FieldByName("NOME").AsString(), "Persistente");
        EXPECT_EQ(t.window->qryFicha.FieldByName("H_EXTRA6").AsString(), "01:15:00");
        EXPECT_EQ(t.window->State().diasExtraM[6], 15);
        EXPECT_TRUE(t.ui().btnFinalC->isEnabled());
        EXPECT_TRUE(t.ui().btnCancelC->isEnabled());
        EXPECT_EQ(t.fakes.sound.played.last(), "Explosao.wav");
        EXPECT_EQ(t.Cards(), std::vector<std::int64_t>{1});
    },
    [](WriteFaults& t) {
        EXPECT_EQ(t.window->qryFicha.State(), data::DataSetState::Browse);
        EXPECT_EQ(t.fakes.sound.played.last(), "Palmas.wav");
        EXPECT_EQ(t.Cards(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(t.other.Text("SELECT NOME || ' ' || MES || ' ' || H_EXTRA6 || ' ' || T_EXTRA "
                               "|| ' ' || DIA31 FROM FICHA WHERE CONTROLE = 2"),
                  "Persistente Maio 01:15:00 01:15:00 31");
        EXPECT_EQ(t.ui().DBGrid1->model()->rowCount(), 2);
    },
};

const Write kCompanySave{
    "SavingTheCompany",
    [](RawDatabase& other) { other.Exec("INSERT INTO Info VALUES ('ACME', '22:00:00', NULL)"); },
    [](WriteFaults& t) {
        t.Click(t.ui().btnAlterar);
        cardsteps::typeInto(t.ui().edtnomeemp, QStringLiteral("Nova Empresa"));
    },
    [](WriteFaults& t) { t.Click(t.ui().btnSalvar); },
    {coded("CL002I", "Erro ao gravar os dados.")},
    {QStringLiteral("Informações alteradas com sucesso.")},
    [](WriteFaults& t) {
        EXPECT_EQ(t.window->qryInfo.State(), data::DataSetState::Edit);
        EXPECT_EQ(t.ui().edtnomeemp->text(), "Nova Empresa");
        EXPECT_TRUE(t.ui().btnSalvar->isEnabled());
        EXPECT_FALSE(t.ui().btnAlterar->isEnabled());
        EXPECT_EQ(t.ui().pgctl->currentWidget(), t.ui().tbsinfo);
        EXPECT_EQ(t.other.Text("SELECT Nome_Empresa FROM Info"), "ACME");
    },
    [](WriteFaults& t) {
        EXPECT_EQ(t.window->qryInfo.State(), data::DataSetState::Browse);
        EXPECT_EQ(t.other.Text("SELECT Nome_Empresa || ' ' || P_Noturno1 FROM Info"),
                  "Nova Empresa 22:00:00");
        EXPECT_EQ(t.other.Int("SELECT count(*) FROM Info"), 1);
        EXPECT_EQ(t.ui().pgctl->currentWidget(), t.ui().tbsCalculo);
    },
};

const QString kAboutToDelete =
    QStringLiteral("Você está prestes a excluir o funcionário(a):\rDois");

const Write kDelete{
    "DeletingACard",
    [](RawDatabase& other) {
        other.InsertCard(1, "Um");
        other.InsertCard(2, "Dois");
    },
    [](WriteFaults& t) {
        t.Click(t.ui().btnec);
        t.ui().DBGrid1->setCurrentIndex(t.ui().DBGrid1->model()->index(1, 1));
        ASSERT_EQ(t.window->qryFicha2.RecNo(), 1);
    },
    [](WriteFaults& t) {
        t.fakes.dialogs.AnswerNext(true);
        t.Click(t.ui().btnexcluir);
    },
    {kAboutToDelete, QStringLiteral("Confirma Exclusão"),
     coded("CL234EF", "Erro ao excluir funcionário.")},
    {kAboutToDelete, QStringLiteral("Confirma Exclusão")},
    [](WriteFaults& t) {
        EXPECT_EQ(t.Cards(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(t.other.Int("SELECT count(*) FROM FICHA_EXCLUIDA"), 0);
        EXPECT_EQ(t.window->qryFicha2.RecNo(), 1);  // still on the card to delete
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    },
    [](WriteFaults& t) {
        EXPECT_EQ(t.Cards(), std::vector<std::int64_t>{1});
        EXPECT_EQ(t.other.Text("SELECT NOME FROM FICHA_EXCLUIDA"), "Dois");
        EXPECT_EQ(t.fakes.sound.played.last(), "Tiro.wav");
        EXPECT_EQ(t.ui().DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    },
};

const Write kClear{
    "ClearingAllCards",
    [](RawDatabase& other) {
        other.InsertCard(1, "Um");
        other.InsertCard(2, "Dois");
        other.Exec("INSERT INTO Info VALUES ('ACME', NULL, NULL)");
    },
    [](WriteFaults& t) { t.Click(t.ui().btnec); },
    [](WriteFaults& t) {
        t.fakes.dialogs.AnswerNext(true);
        t.Click(t.ui().btnzerar);
    },
    {QStringLiteral("Deseja realmente zerar os arquivos de funcionários"),
     coded("CL446Z", "Erro ao tentar zerar todos os funcionários.")},
    {QStringLiteral("Deseja realmente zerar os arquivos de funcionários")},
    [](WriteFaults& t) {
        EXPECT_EQ(t.Cards(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(t.other.Int("SELECT count(*) FROM FICHA_EXCLUIDA"), 0);
        EXPECT_EQ(t.ui().DBGrid1->model()->rowCount(), 2);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    },
    [](WriteFaults& t) {
        EXPECT_TRUE(t.Cards().empty());
        EXPECT_EQ(t.other.Int("SELECT count(*) FROM FICHA_EXCLUIDA"), 2);
        EXPECT_EQ(t.ui().DBGrid1->model()->rowCount(), 0);
        EXPECT_EQ(t.other.Text("SELECT Nome_Empresa FROM Info"), "ACME");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    },
};

// One line on standard error for each coded box, in the boxes' order: the code, then the
// failure's own text, with the engine's words for the cause when they are known.
void expectLogged(const QStringList& boxes, const std::vector<std::string>& logged,
                  const char* reason) {
    const QString mark = QStringLiteral("Código do Erro: ");
    std::vector<std::string> codes;
    for (const QString& box : boxes) {
        if (box.startsWith(mark)) {
            codes.push_back(box.mid(mark.size()).section('\r', 0, 0).toStdString());
        }
    }
    ASSERT_EQ(logged.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_TRUE(logged[i].starts_with("Sistema Dalvek: " + codes[i] + ": ")) << logged[i];
        EXPECT_EQ(logged[i].find('\r'), std::string::npos) << logged[i];
        if (reason != nullptr) {
            EXPECT_NE(logged[i].find(reason), std::string::npos) << logged[i];
        }
    }
}

TEST_P(WriteFaults, AreRefusedWithTheirMessagesKeepThePendingWorkAndSucceedOnceTheCauseIsGone) {
    const Cause& cause = std::get<0>(GetParam());
    const Write& write = std::get<1>(GetParam());
    write.prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();

    const QStringList& refusedTexts = write.refused;
    const bool refused = cause.refusesWrites;
    {
        auto lasting = cause.make(*folder, other);
        std::vector<std::string> logged;
        {
            testsupport::StandardErrorCapture standardError;
            write.act(*this);
            logged = standardError.Lines("Sistema Dalvek: ");
        }
        const QStringList texts = fakes.dialogs.TakeTexts();
        if (refused) {
            ASSERT_EQ(texts, refusedTexts);
            write.expectKept(*this);
        } else {
            ASSERT_EQ(texts, write.done);
            write.expectDone(*this);
        }
        expectLogged(texts, logged, cause.reason);
    }
    if (refused) {
        write.act(*this);
        EXPECT_EQ(fakes.dialogs.TakeTexts(), write.done);
        write.expectDone(*this);
    }
    EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(CausesAndWrites, WriteFaults,
                         ::testing::Combine(::testing::ValuesIn(kCauses),
                                            ::testing::Values(kFinalize, kCompanySave, kDelete,
                                                              kClear)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
