// The yardstick of the start-up benchmark: an empty Qt window of the program's size, started the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(900, 600);
    window.show();
    return app.exec();
}
