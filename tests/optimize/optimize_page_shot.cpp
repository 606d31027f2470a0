// Usage: optimize_page_shot <output.png> [root folder]
// Run with QT_QPA_PLATFORM=offscreen. Clicks are recorded, never acted on.
#include "AppConfig.h"
#include "OptimizePerformanceWidget.h"

#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QScrollArea>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: optimize_page_shot <output.png> [root folder]\n";
        return 2;
    }
    // The configuration is initialised before the page is built; the optional second argument
    // names the root folder, and without it the executable's own folder serves as root.
    AppConfig::initializeFrom(args.size() > 2 ? args.at(2) : QCoreApplication::applicationDirPath());
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));

    // Every dependency is a no-op, so a stray click during the shot neither starts a process nor
    // opens a page, and the empty drive list keeps tool lookups off the real drives.
    OptimizePerformanceDependencies inert;
    inert.startDetached = [](const QString&, const QStringList&) {};
    inert.openUrl = [](const QUrl&) {};
    inert.driveRoots = [] { return QFileInfoList(); };

    auto* page = new OptimizePerformanceWidget(inert);
    page->setStyleSheet(QStringLiteral("OptimizePerformanceWidget { background-color: #ffffff; }"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->adjustSize();
    // The page is sized to its own size hint, so the picture holds the whole layout and no more.
    page->resize(page->sizeHint());
    page->show();
    // Pending show and layout events run before the grab; without this the pixmap may show an
    // unlaid page.
    QCoreApplication::processEvents();
    const QPixmap shot = page->grab();
    // The grabbed pixmap is held by value, so the page can go before it is saved.
    delete page;
    if (!shot.save(args.at(1), "PNG")) {
        QTextStream(stderr) << "cannot write " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
