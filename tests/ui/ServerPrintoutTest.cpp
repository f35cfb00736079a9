// The printout with the cards on an office's PostgreSQL server: the same bytes as from the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestCards.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ServerCopy.h"
#include "tests/ui/CupsWindow.h"
#include "tests/ui/StoredCards.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/pg/PgServer.h"

namespace {

class ServerPrintout : public testsupport::CupsWindowTest {
  protected:
    void SetUp() override {
        cups.AddQueue("matricial", "parallel:/dev/lp0");
        // The golden cards, stored as in the file's tests, moved onto the server by the copy
        // tool's own function; the file then goes.
        {
            testsupport::RawDatabase db(folder->DatabaseFile());
            testsupport::storeCompany(db, testcards::kEmpresa);
            testsupport::storeCards(db, testcards::quatroFichas());
        }
        server.CreateDatabase("dalvek");
        {
            data::pg::PgConnection c(server.SocketConninfo("dalvek"));
            data::pg::copyToServer(folder->DatabaseFile(), c);
        }
        std::filesystem::remove(folder->DatabaseFile());
        std::ofstream(folder->DataFolder() / "servidor.conf")
            << "host = " << server.SocketFolder() << "\nport = " << server.Port()
            << "\ndbname = dalvek\nuser = " << testsupport::PgServer::kAdmin << "\n";
        StartWithCups();
        Click(ui().btnec);
        ASSERT_EQ(window->qryFicha2.RecordCount(), 4);
    }

    testsupport::PgServer server;
};

TEST_F(ServerPrintout, FourCardsArriveAsTheGoldenPrintout) {
    const int index = ui().ComboBox1->findText(QStringLiteral("LPT1"));
    ASSERT_GE(index, 0);
    ui().ComboBox1->setCurrentIndex(index);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnimprimir);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u) << fakes.dialogs.TakeTexts().join("|").toStdString();
    cups.WaitUntilIdle();
    const std::string golden = testcards::readGolden("quatro-fichas.txt");
    EXPECT_EQ(cups.CapturedJobs("matricial"), std::vector<std::string>{golden});
    EXPECT_FALSE(std::filesystem::exists(folder->DatabaseFile()));
}

}  // namespace
