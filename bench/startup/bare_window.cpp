// The yardsticks of the start-up benchmark, started the same way as the program. Without arguments an
// empty Qt window of the program's size; with --with-text the same window with what any window that
// shows words pays for at start (the font system, a menu bar, a status bar and one label), the floor
// below which no window with text can start.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--with-text") == 0) {
        QMainWindow window;
        window.setMenuBar(new QMenuBar(&window));
        window.setStatusBar(new QStatusBar(&window));
        window.setCentralWidget(new QLabel(QStringLiteral("Scheduled Shutdown"), &window));
        window.resize(900, 600);
        window.show();
        return app.exec();
    }
    QWidget window;
    window.resize(900, 600);
    window.show();
    return app.exec();
}
