// The floor of the start-up benchmark: an empty Qt main window, shown the way the program shows
// its own, with the event loop run until the window is closed (or, here, until it is idle).
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    auto* window = new QMainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return QApplication::exec();
}
