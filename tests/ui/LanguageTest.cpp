// The program speaks Brazilian Portuguese whatever the desktop's language: Qt's own texts come
// from Qt's pt_BR catalogue, and the long date follows the system's regional settings, pt_BR
// where they name no region (C, POSIX). The tests run once for each of several values of LANG.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "app/StartUp.h"
#include "platform/QtDialogs.h"
#include "tests/support/MainWindowFixture.h"

namespace {

// The texts of a widget's buttons or actions, without their accelerator marks and shortcuts.
QString plain(QString text) {
    text.remove(QLatin1Char('&'));
    return text.left(text.indexOf(QLatin1Char('\t')));
}

bool regionless() {
    const QByteArray lang = qgetenv("LANG");
    return lang.isEmpty() || lang == "C" || lang == "POSIX";
}

class Language : public testsupport::MainWindowTest {
  protected:
    // Runs `inspect` on the real box that `show` opens, then closes it by `answer`.
    void WithTheBox(const std::function<void()>& show,
                    const std::function<void(QMessageBox&)>& inspect,
                    QMessageBox::StandardButton answer) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            inspect(*box);
            box->button(answer)->click();
        });
        show();
        EXPECT_TRUE(seen);
    }
};

// The test program sets up its language as the program does (tests/support/QtTestMain.cpp).
TEST_F(Language, QtsOwnTextsComeFromItsPortugueseCatalogue) {
    platform::QtDialogs dialogs(window);
    WithTheBox([&] { EXPECT_FALSE(dialogs.Ask(QStringLiteral("Continuar?"), "Atenção")); },
               [](QMessageBox& box) {
                   EXPECT_EQ(box.windowTitle(), "Atenção");
                   EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Sim");
                   EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Não");
               },
               QMessageBox::No);
    // The error box keeps its title.
    WithTheBox([&] { dialogs.ShowError(QStringLiteral("Impressora não selecionada.")); },
               [](QMessageBox& box) {
                   EXPECT_EQ(box.windowTitle(), "Error");
                   EXPECT_EQ(box.text(), "Impressora não selecionada.");
                   EXPECT_EQ(plain(box.button(QMessageBox::Ok)->text()), "OK");
               },
               QMessageBox::Ok);

    // An edit field's menu, opened by the mouse's right button.
    Click(ui().btnAlterar);
    QLineEdit* edit = ui().edtnomeemp;
    QTest::keyClicks(edit, "ACME");
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, edit->rect().center(),
                                edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(edit, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << plain(action->text());
        }
    }
    menu->close();
    EXPECT_EQ(texts, (QStringList{"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir",
                                  "Selecionar tudo"}));

    // The catalogue is Qt's own for Brazilian Portuguese.
    EXPECT_TRUE(startup::speakPortuguese().endsWith(QStringLiteral("/qtbase_pt_BR.qm")));
}

TEST_F(Language, TheLongDateFollowsTheRegionOrIsBrazilian) {
    const QDate date = fakes.clock.now.date();
    const QString shown = ui().Label20->text();
    if (regionless()) {
        EXPECT_EQ(shown, "terça-feira, 22 de dezembro de 2026");
    } else {
        EXPECT_EQ(shown, QLocale::system().toString(date, QLocale::LongFormat));
    }
    if (qgetenv("LANG").startsWith("pt_BR")) {
        EXPECT_EQ(shown, "terça-feira, 22 de dezembro de 2026");
    }
}

}  // namespace
