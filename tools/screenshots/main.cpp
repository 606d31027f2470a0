// Renders every page of the window into <out>/page-<n>.png, against a private copy of the data
// and a fresh sandbox, so a screenshot run never touches the user's own files.
#include "app/AppIdentity.h"
#include "app/Logger.h"
#include "app/Olvex.h"
#include "config/AppConfig.h"
#include "platform/Dialogs.h"
#include "platform/Sandbox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

static void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char* argv[]) {
    // The offscreen screen is 800 x 600 unless told otherwise, too small for the window's 900 x 600:
    // give it a desktop's size (at QT_SCALE_FACTOR=2 its 960 x 640 free area still holds the window and its
    // frame).
    QTemporaryDir screenDir;
    const QString screenConfig = screenDir.filePath(QStringLiteral("screen.json"));
    QFile screenFile(screenConfig);
    if (!screenDir.isValid() || !screenFile.open(QIODevice::WriteOnly) ||
        screenFile.write(R"({"screens": [{"name": "shots", "width": 1920, "height": 1280}]})") < 0) {
        std::fprintf(stderr, "cannot write the screen configuration\n");
        return 1;
    }
    screenFile.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screenConfig));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: olvex_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outDir);

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    QDir().mkpath(root.filePath(QStringLiteral("figures")));
    QDir().mkpath(root.filePath(QStringLiteral("disabled")));
    QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rule.json")),
                root.filePath(QStringLiteral("rule.json")));
    qunsetenv(sandbox::kEnvironmentVariable);
    AppConfig::initializeFrom(root.path());
    sandbox::prepare(root.path());
    setLogFilePathOverride(root.filePath(QStringLiteral("debug.log")));
    Dialogs::setIntercept(true);
    applyApplicationIdentity();

    Olvex window;
    window.show();
    settle(300);
    for (int i = 0;; ++i) {
        auto* button = window.findChild<QPushButton*>(QStringLiteral("navButton%1").arg(i));
        if (!button)
            break;
        button->click();
        settle(1500); // the context menu page rescans 100 ms after it is shown
        const QString file = QDir(outDir).filePath(QStringLiteral("page-%1.png").arg(i));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("pageStack"));

        // A page with a list of switchable rows: switch two rows off so both colours show.
        if (auto* list = stack ? stack->currentWidget()->findChild<QListWidget*>() : nullptr;
            list && list->count() > 3) {
            for (int row : {1, 3}) {
                if (auto* rowButton = qobject_cast<QPushButton*>(list->itemWidget(list->item(row))))
                    rowButton->click();
                settle(800);
            }
            const QString toggled = QDir(outDir).filePath(QStringLiteral("page-%1-toggled.png").arg(i));
            window.grab().save(toggled);
            std::printf("%s\n", qPrintable(toggled));

            // The search field in use, then the details of the first entry it leaves.
            if (auto* search = stack->currentWidget()->findChild<QLineEdit*>(QStringLiteral("searchField"))) {
                search->setText(QStringLiteral("quill"));
                settle(200);
                const QString searched = QDir(outDir).filePath(QStringLiteral("page-%1-search.png").arg(i));
                window.grab().save(searched);
                std::printf("%s\n", qPrintable(searched));

                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(search, &enter);
                settle(300);
                if (auto* dialog =
                        stack->currentWidget()->findChild<QDialog*>(QStringLiteral("entryDetailsDialog"))) {
                    const QString details =
                        QDir(outDir).filePath(QStringLiteral("page-%1-details.png").arg(i));
                    dialog->grab().save(details);
                    std::printf("%s\n", qPrintable(details));
                    dialog->close();
                }
                search->clear();
                settle(200);
            }
        }

        // The same page at its full height, so long pages show everything once.
        auto* scroll = stack ? qobject_cast<QScrollArea*>(stack->currentWidget()) : nullptr;
        const int fullHeight = scroll ? scroll->widget()->sizeHint().height() + 40 : 0;
        if (fullHeight > window.height()) {
            const QSize normal = window.size();
            window.resize(normal.width(), fullHeight);
            settle(200);
            const QString full = QDir(outDir).filePath(QStringLiteral("page-%1-full.png").arg(i));
            window.grab().save(full);
            std::printf("%s\n", qPrintable(full));
            window.resize(normal);
            settle(200);
        }
    }
    return 0;
}
