// The main of the window tests: GoogleTest inside a QApplication on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/StartUp.h"
#include "widgets/Looks.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    looks::installFontSubstitutes();
    startup::speakPortuguese();  // as the program speaks
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
