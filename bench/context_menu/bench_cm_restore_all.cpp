// Switching many entries off one by one, then Restore All, through the page with the real `reg`
// stand-in on a generated hive (default: 150 entries on about 1 MB). Each round starts from the same
// hive; Restore All is timed from the click to its last tick (the final rescan included), and then
// checked: every entry listed active again, the storage folder empty and the hive holding exactly
// the keys and values it held before.
//
// Usage: bench_cm_restore_all [--entries N] [--size-mb M] [--rounds R] [--reg PATH]
// --reg runs another build of the stand-in (an older one, to compare).
#include "config/AppConfig.h"
#include "context_menu/ContextMenuWidget.h"
#include "platform/HiveRegistryReader.h"
#include "regfile/RegParser.h"
#include "regfile/RegTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Reaches the page's non-public members so the benchmark can drive single toggles and Restore All
// and read the results; each method is a direct pass-through.
class ContextMenuTestAccess {
public:
    // Finds the storage folder first, then rescans, so the lists come from this round's hive and
    // folder.
    static void settle(ContextMenuWidget& page) {
        page.findDisabledFolder();
        page.refreshList();
    }
    static QStringList activeNames(const ContextMenuWidget& page) {
        return page.m_entries.activeItems().keys();
    }
    static int disabledCount(const ContextMenuWidget& page) {
        return int(page.m_entries.disabledItems().size());
    }
    static void toggle(ContextMenuWidget& page, const QString& name, QPushButton* button) {
        page.toggleItem(name, button);
    }
    static void restoreAll(ContextMenuWidget& page) { page.onRestoreAllClicked(); }
    // Restore All advances on this timer; the timer stopping marks its last tick, the final rescan
    // included.
    static bool restoring(const ContextMenuWidget& page) { return page.m_restoreTimer->isActive(); }
    static QString status(const ContextMenuWidget& page) { return page.m_statusLabel->text(); }
};

namespace {
using A = ContextMenuTestAccess;

// Upper median of a sorted copy, or 0 for no values: [4, 1, 9] sorts to [1, 4, 9] and gives index
// 1, which is 4; with four values it gives index 2, the higher middle one.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The parse error's details are discarded; only success or failure counts.
bool loadHive(const QString& path, regfile::KeyTree* tree) {
    regfile::ParseError error;
    return regfile::loadTreeFile(path, tree, &error);
}

struct Round {
    double offMs = 0;
    double restoreMs = 0;
    QString failure; // empty when everything was restored and the hive is as before
};

// Gives each round a fresh root, sandbox and hive copy, switches every listed entry off, then runs
// Restore All and checks the result. It returns at the first failed check, keeping whatever
// timings were gathered before it.
Round runRound(const QString& sourceHive, int expectedEntries, const QString& regTool) {
    Round round;
    QTemporaryDir root;
    QTemporaryDir sandbox;
    QDir(root.path()).mkpath(QStringLiteral("figures"));
    QDir(root.path()).mkpath(QStringLiteral("disabled"));
    QFile::copy(QStringLiteral(OLVEX_RULES), root.filePath(QStringLiteral("rule.json")));
    AppConfig::initializeFrom(root.path());
    const QString hive = sandbox.filePath(QStringLiteral("HKEY_CLASSES_ROOT.reg"));
    QFile::copy(sourceHive, hive);
    // The round changes this copy and must put it back, so the owner can both read and write it
    // whatever permissions the copy carried.
    QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner);
    // Each round points OLVEX_SANDBOX at its own folder, the one holding this round's hive, before
    // the page or the reg tool runs.
    qputenv("OLVEX_SANDBOX", QFile::encodeName(sandbox.path()));

    regfile::KeyTree before;
    if (!loadHive(hive, &before)) {
        round.failure = QStringLiteral("the generated hive does not parse");
        return round;
    }

    ContextMenuDeps deps;
    deps.registry = std::make_shared<HiveRegistryReader>(hive);
    deps.isAdmin = [] { return true; };
    deps.regProgram = regTool;
    ContextMenuWidget page(deps);
    page.resize(900, 700);
    A::settle(page);
    const QStringList names = A::activeNames(page);
    // The per-entry columns in main divide by the requested count, so a page listing a different
    // number of entries would skew them; the round stops here instead.
    if (names.size() != expectedEntries) {
        round.failure =
            QStringLiteral("%1 entries listed, %2 expected").arg(names.size()).arg(expectedEntries);
        return round;
    }

    // A row of its own for every click: the list only builds the rows in view.
    QPushButton row;
    row.setCheckable(true);
    QElapsedTimer timer;
    timer.start();
    // names is a copy taken before any toggle, so entries leaving the active list do not disturb
    // this loop.
    for (const QString& name : names)
        A::toggle(page, name, &row);
    round.offMs = timer.nsecsElapsed() / 1e6;
    if (A::disabledCount(page) != expectedEntries) {
        round.failure = QStringLiteral("only %1 entries were switched off").arg(A::disabledCount(page));
        return round;
    }

    timer.restart();
    A::restoreAll(page);
    // WaitForMoreEvents sleeps until the next event, here the timer's tick, instead of spinning.
    // The measured time therefore includes the intervals between ticks, as a user would wait them.
    while (A::restoring(page))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    round.restoreMs = timer.nsecsElapsed() / 1e6;

    regfile::KeyTree after;
    const QStringList left = QDir(root.filePath(QStringLiteral("disabled"))).entryList(QDir::Files);
    if (A::status(page) != QLatin1String("All items restored successfully."))
        round.failure = QStringLiteral("status \"%1\"").arg(A::status(page));
    else if (A::disabledCount(page) != 0 || A::activeNames(page) != names)
        round.failure = QStringLiteral("the list after Restore All differs from the list before");
    else if (!left.isEmpty())
        round.failure = QStringLiteral("%1 files left in the storage folder").arg(left.size());
    else if (!loadHive(hive, &after) || after != before)
        round.failure = QStringLiteral("the hive after Restore All differs from the hive before");
    return round;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    int entries = 150;
    double sizeMb = 1.0;
    int rounds = 3;
    QString regTool = QStringLiteral(OLVEX_REG_TOOL);
    const QStringList args = app.arguments().mid(1);
    // Options are read as name and value pairs, and an unknown name skips its value too. --entries
    // 0 or a non-number becomes 1, and --size-mb 0.05 becomes 0.1.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--entries"))
            entries = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--size-mb"))
            sizeMb = std::max(0.1, args[i + 1].toDouble());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--reg"))
            regTool = QFileInfo(args[i + 1]).absoluteFilePath();
    }

    QTemporaryDir generated;
    const QString source = generated.filePath(QStringLiteral("hive.reg"));
    const int code = QProcess::execute(QStringLiteral(OLVEX_PYTHON),
                                       {QStringLiteral(OLVEX_HIVEGEN), QStringLiteral("--size-mb"),
                                        QString::number(sizeMb), QStringLiteral("--entries"),
                                        QString::number(entries), QStringLiteral("-o"), source});
    if (code != 0 || !QFile::exists(source)) {
        std::fprintf(stderr, "could not generate the hive\n");
        return 1;
    }

    // `reg` writes its success line to the output it inherits: the table keeps a descriptor of its own.
    QFile table;
    // dup keeps a second descriptor on the real standard output for the table; AutoCloseHandle
    // closes it with the QFile.
    table.open(dup(STDOUT_FILENO), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    const int null = ::open("/dev/null", O_WRONLY);
    // Descriptor 1 now points at /dev/null, so every child inherits it and its success lines
    // vanish, while the table still reaches the terminal.
    dup2(null, STDOUT_FILENO);
    ::close(null);
    QTextStream out(&table);
    out << QStringLiteral("%1 entries on a %2 MB hive (%3 bytes), %4 rounds, %5\n")
               .arg(entries)
               .arg(sizeMb)
               .arg(QFileInfo(source).size())
               .arg(rounds)
               .arg(regTool);
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("round"), -6)
               .arg(QStringLiteral("off s"), 9)
               .arg(QStringLiteral("off ms/entry"), 13)
               .arg(QStringLiteral("restore s"), 10)
               .arg(QStringLiteral("restore ms/entry"), 17);
    out.flush();
    QList<double> off, restore;
    bool allVerified = true;
    for (int r = 1; r <= rounds; ++r) {
        const Round round = runRound(source, entries, regTool);
        off.append(round.offMs);
        restore.append(round.restoreMs);
        // Per-entry figures divide by the requested count: for example, 30000 ms of Restore All
        // over 150 entries prints 30.00 s and 200.0 ms/entry.
        out << QStringLiteral("%1 %2 %3 %4 %5  %6\n")
                   .arg(r, -6)
                   .arg(round.offMs / 1e3, 9, 'f', 2)
                   .arg(round.offMs / entries, 13, 'f', 1)
                   .arg(round.restoreMs / 1e3, 10, 'f', 2)
                   .arg(round.restoreMs / entries, 17, 'f', 1)
                   .arg(round.failure.isEmpty() ? QStringLiteral("restored and verified") : round.failure);
        out.flush();
        allVerified = allVerified && round.failure.isEmpty();
    }
    // The medians include failed rounds too; their times stop where the round stopped, and a step
    // never reached counts as 0.
    out << QStringLiteral("median: switching %1 entries off %2 s, Restore All %3 s\n")
               .arg(entries)
               .arg(median(off) / 1e3, 0, 'f', 2)
               .arg(median(restore) / 1e3, 0, 'f', 2);
    return allVerified ? 0 : 1;
}
