// Measures a full rescan of the context menu page: refreshList() until the rebuilt list has been laid
// out, on the seed hive and on generated hives with 30,000 top-level groups. "cold" runs see a hive
// that changed on disk since the last scan (as after every toggle), so the reader loads it again;
// "warm" runs reuse the loaded hive; "scan" is the registry walk alone (warm). Each hive is measured
// in a child process of its own, so its peak resident memory is its own.
#include "config/AppConfig.h"
#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/MenuScanner.h"
#include "platform/HiveRegistryReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

class ContextMenuTestAccess {
public:
    static void refreshList(ContextMenuWidget& page) { page.refreshList(); }
    static void findDisabledFolder(ContextMenuWidget& page) { page.findDisabledFolder(); }
    static void scan(ContextMenuWidget& page) {
        page.m_entries.activeItems().clear();
        page.scanner().scanActiveRegistry(page.m_entries.activeItems());
    }
    static QListWidget* list(ContextMenuWidget& page) { return page.m_listWidget; }
    static int rows(const ContextMenuWidget& page) { return int(page.m_entries.listedNames().size()); }
    // Rows whose button exists: those in view, not the whole list.
    static int builtRows(const ContextMenuWidget& page) {
        return int(std::count_if(page.m_rowButtons.cbegin(), page.m_rowButtons.cend(),
                                 [](const QPointer<QPushButton>& b) { return !b.isNull(); }));
    }
};

namespace {

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// CPU time of this thread: on a machine shared with other work it moves far less than the wall clock.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// A new file in place of the hive: the reader sees a change and loads it again.
bool replaceHive(const QString& source, const QString& hive) {
    const QString temporary = hive + QStringLiteral(".next");
    QFile::remove(temporary);
    return QFile::copy(source, temporary) &&
           ::rename(QFile::encodeName(temporary), QFile::encodeName(hive)) == 0;
}

struct Result {
    QString hive;
    int rows = 0;
    int built = 0;
    double coldMs = 0;
    double warmMs = 0;
    double warmCpuMs = 0;
    double scrolledMs = 0;
    double scanMs = 0;
    double peakMiB = 0;
};

Result measure(const QString& label, const QString& sourceHive, int runs) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("figures"));
    QDir(root.path()).mkpath(QStringLiteral("disabled"));
    QFile::copy(QStringLiteral(OLVEX_RULES), root.filePath(QStringLiteral("rule.json")));
    AppConfig::initializeFrom(root.path());
    const QString hive = root.filePath(QStringLiteral("HKEY_CLASSES_ROOT.reg"));
    replaceHive(sourceHive, hive);

    ContextMenuDeps deps;
    deps.registry = std::make_shared<HiveRegistryReader>(hive);
    deps.isAdmin = [] { return true; };
    deps.regProgram = QStringLiteral("/nonexistent/reg"); // a rescan never runs reg
    ContextMenuWidget page(deps);
    page.resize(900, 700);
    // Shown, as in the program: rows are polished and laid out as they are added. The show
    // schedules a rescan of its own; let it run before measuring.
    page.show();
    QEventLoop settle;
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();

    double cpuMs = 0;
    auto timedRefresh = [&page, &cpuMs] {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        ContextMenuTestAccess::refreshList(page);
        QCoreApplication::processEvents(); // lay out and paint the new rows
        // The old rows go with deleteLater; the program's event loop deletes them right after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cpuMs = threadCpuMs() - cpuStart;
        return timer.nsecsElapsed() / 1e6;
    };

    Result result;
    result.hive = label;
    QList<double> cold, warm, warmCpu, scan;
    for (int i = 0; i < runs; ++i) {
        replaceHive(sourceHive, hive);
        cold.append(timedRefresh());
        warm.append(timedRefresh());
        warmCpu.append(cpuMs);
        QElapsedTimer timer;
        timer.start();
        ContextMenuTestAccess::scan(page);
        scan.append(timer.nsecsElapsed() / 1e6);
    }
    // The worst case: the user scrolled through the whole list, so every row has its button.
    QListWidget* list = ContextMenuTestAccess::list(page);
    QList<double> scrolled;
    for (int i = 0; i < runs; ++i) {
        QScrollBar* bar = list->verticalScrollBar();
        for (int y = 0; y < bar->maximum() + bar->pageStep(); y += bar->pageStep()) {
            bar->setValue(y);
            QCoreApplication::processEvents();
        }
        scrolled.append(timedRefresh());
    }
    result.scrolledMs = median(scrolled);
    result.rows = ContextMenuTestAccess::rows(page);
    result.built = ContextMenuTestAccess::builtRows(page);
    result.coldMs = median(cold);
    result.warmMs = median(warm);
    result.warmCpuMs = median(warmCpu);
    result.scanMs = median(scan);
    result.peakMiB = peakResidentMiB();
    return result;
}

bool generate(const QString& output, int groups, int entries) {
    const int code = QProcess::execute(QStringLiteral(OLVEX_PYTHON),
                                       {QStringLiteral(OLVEX_HIVEGEN), QStringLiteral("--groups"),
                                        QString::number(groups), QStringLiteral("--entries"),
                                        QString::number(entries), QStringLiteral("-o"), output});
    return code == 0 && QFile::exists(output);
}

QString row(const Result& r) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(r.hive, -28)
        .arg(r.rows, 6)
        .arg(r.built, 6)
        .arg(r.coldMs, 9, 'f', 1)
        .arg(r.warmMs, 9, 'f', 1)
        .arg(r.warmCpuMs, 9, 'f', 1)
        .arg(r.scrolledMs, 9, 'f', 1)
        .arg(r.scanMs, 9, 'f', 1)
        .arg(r.peakMiB, 13, 'f', 1);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    int runs = 5;
    QString onlyHive, onlyLabel;
    QStringList extra;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--case") && i + 2 < args.size()) {
            onlyHive = args[++i];
            onlyLabel = args[++i];
        } else
            extra << args[i];
    }

    QTextStream out(stdout);
    if (!onlyHive.isEmpty()) {
        out << row(measure(onlyLabel, onlyHive, runs)) << '\n';
        return 0;
    }

    QTemporaryDir generated;
    QList<QPair<QString, QString>> hives{{QStringLiteral("seed hive"), QStringLiteral(OLVEX_SEED_HIVE)}};
    for (int entries : {300, 1000, 3000}) {
        const QString path = generated.filePath(QStringLiteral("gen_%1.reg").arg(entries));
        if (generate(path, 30000, entries))
            hives.append({QStringLiteral("30,000 groups, %1 entries").arg(entries), path});
        else
            std::fprintf(stderr, "could not generate a hive with %d entries\n", entries);
    }
    for (const QString& path : extra)
        hives.append({QFileInfo(path).fileName(), path});

    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg(QStringLiteral("hive"), -28)
               .arg(QStringLiteral("rows"), 6)
               .arg(QStringLiteral("built"), 6)
               .arg(QStringLiteral("cold ms"), 9)
               .arg(QStringLiteral("warm ms"), 9)
               .arg(QStringLiteral("warm cpu"), 9)
               .arg(QStringLiteral("scrolled"), 9)
               .arg(QStringLiteral("scan ms"), 9)
               .arg(QStringLiteral("peak RSS MiB"), 13);
    out.flush();
    for (const auto& hive : hives) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--runs"), QString::number(runs), QStringLiteral("--case"), hive.second,
                     hive.first});
        child.waitForFinished(-1);
        out << QString::fromUtf8(child.readAllStandardOutput());
        out.flush();
    }
    out << QStringLiteral("median of %1 runs each; built = rows with a button after the last rebuild (rows "
                          "in view); warm cpu = CPU time of the warm rebuild's thread; scrolled = a warm "
                          "rebuild after every row was scrolled "
                          "into view; peak RSS of the "
                          "process that measured the hive\n")
               .arg(runs);
    return 0;
}
