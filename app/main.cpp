#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Sistema Dalvek");
    QMainWindow window;
    window.setWindowTitle("Dalvek - Sistema de Calculo de Cartão Ponto");
    window.resize(789, 412);
    window.show();
    return QApplication::exec();
}
