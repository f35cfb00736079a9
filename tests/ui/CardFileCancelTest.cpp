// A card file the operator stops while it is being written, through the real window, on both
// engines: the progress box shows how far it got, "Cancelar" stops it, and no file is left, not
// even a temporary one; the next file is written as usual.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"
#include "tests/support/pg/RawServer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Engine;

// Enough cards for the pages to take seconds: the box shows after a moment.
constexpr int kCards = 20000;

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class CardFileCancel : public testsupport::MainWindowTest,
                       public ::testing::WithParamInterface<Engine> {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        MainWindowTest::SetUp();
        fs::create_directories(chosen);
        if (GetParam() == Engine::Server) {
            server = std::make_unique<testsupport::PgServer>();
            const std::string conninfo =
                testsupport::putTablesOnServer(*server, folder->DataFolder());
            fs::remove(folder->DatabaseFile());
            testsupport::RawServer(conninfo).Exec(
                "INSERT INTO FICHA (CONTROLE, NOME, MES) SELECT n, 'Funcionário ' || n, 'Maio' "
                "FROM generate_series(1, $1::integer) AS n",
                {std::to_string(kCards)});
        } else {
            testsupport::RawDatabase(folder->DatabaseFile()).InsertCards(kCards);
        }
        StartWindow();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    }

    // Picks an entry of the card list's menu, the save dialog answered with `file`.
    void Save(int entry, const fs::path& file) {
        fakes.files.answer = QString::fromStdString(file.string());
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        ASSERT_NE(menu, nullptr);
        menu->actions().at(entry)->trigger();
        QApplication::processEvents();
    }

    std::unique_ptr<testsupport::PgServer> server;
    fs::path chosen = folder->Root() / "escolhida";
};

TEST_P(CardFileCancel, StoppedPagesLeaveNoFileAndTheNextFileIsWritten) {
    // Once the box is up and its bar has moved, the operator clicks "Cancelar".
    QString title;
    int value = 0;
    bool clicked = false;
    QTimer operatorAtTheBox;
    operatorAtTheBox.setInterval(10);
    QObject::connect(&operatorAtTheBox, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (clicked || box == nullptr || !box->isVisible() || box->value() <= 0) {
            return;
        }
        EXPECT_EQ(box->objectName(), "frmProgresso");
        title = box->windowTitle();
        value = box->value();
        auto* cancel = box->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancelar");
        clicked = true;
        cancel->click();
    });
    operatorAtTheBox.start();
    Save(0, chosen / "cartões.pdf");
    operatorAtTheBox.stop();

    ASSERT_TRUE(clicked) << "no progress box";
    EXPECT_EQ(title, "Salvar em PDF");
    EXPECT_GT(value, 0);
    EXPECT_LT(value, 10000) << "the pages were done before the operator stopped them";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(filesIn(chosen).empty()) << filesIn(chosen).front();
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(window->statusBar()->currentMessage().startsWith("Arquivo gravado"));

    // The database was let go: the spreadsheet of the same cards is written whole.
    const fs::path csv = chosen / "cartões.csv";
    Save(1, csv);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.shown[0].text.toStdString();
    EXPECT_EQ(filesIn(chosen), std::vector<std::string>{csv.filename().string()});
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Arquivo gravado: %1 (%2 cartões)")
                  .arg(QString::fromStdString(csv.string()))
                  .arg(kCards));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CardFileCancel,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
