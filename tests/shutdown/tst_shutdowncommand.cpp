/*
 * Drives the Schedule and Cancel buttons of ScheduledShutdownWidget against an external command
 * chosen through ShutdownPageDeps.program, checking the one message box each click raises and the
 * arguments the command received. The scripted command in the fakes folder is steered by
 * FAKE_SHUTDOWN_* variables that each row sets before the click and cleanup() clears after. Rows
 * cover success, conflict, no task, other-language errors, a missing program, a hang, a nonzero
 * exit and a crash. One test checks a command outliving the wait is ended; another runs schedule,
 * conflict, cancel and no-task against the command in the tools folder.
 */
#include "platform/Dialogs.h"
#include "shutdown/ScheduledShutdownWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Registers the dialog kind with Qt's metatype system so it can be a QTest column type and be read
// back with QFETCH.
Q_DECLARE_METATYPE(Dialogs::Kind)

namespace {

// Every Error box in these rows starts with this text; the rest is the detail the widget derives
// from the command's result.
const QString kErrorPrefix = QStringLiteral("Temporarily unable to complete this function.\nDetails: ");
// Every variable any test here sets for the command; cleanup() unsets them all, so a mode such as
// hang or slow cannot carry into the next row.
const char* const kFakeVariables[] = {"FAKE_SHUTDOWN_ARGV",    "FAKE_SHUTDOWN_STDOUT", "FAKE_SHUTDOWN_STDERR",
                                      "FAKE_SHUTDOWN_EXIT",    "FAKE_SHUTDOWN_MODE",   "FAKE_SHUTDOWN_SLEEP",
                                      "FAKE_SHUTDOWN_FINISHED"};

enum class Action { Schedule, Cancel };

struct Page {
    std::unique_ptr<ScheduledShutdownWidget> widget;
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;

    // The clock is fixed at noon since only the button outcome matters here; waitMs bounds how
    // long the widget waits for the command.
    Page(const QString& program, int waitMs) {
        ShutdownPageDeps deps;
        deps.program = program;
        deps.now = [] { return QDateTime(QDate(2024, 6, 11), QTime(12, 0, 0)); };
        deps.waitMs = waitMs;
        widget = std::make_unique<ScheduledShutdownWidget>(deps);
        hours = widget->findChild<QSpinBox*>(QStringLiteral("hourSpinBox"));
        minutes = widget->findChild<QSpinBox*>(QStringLiteral("minuteSpinBox"));
    }

    // Returns false for a missing button so the caller's QVERIFY reports it instead of
    // dereferencing null.
    bool click(Action action) {
        const QString name =
            action == Action::Schedule ? QStringLiteral("scheduleButton") : QStringLiteral("cancelButton");
        auto* button = widget->findChild<QPushButton*>(name);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
};

// Reads the argument file the test expects the command to write, one argument per line; an absent
// or unopenable file gives an empty list.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Drops the one empty entry a final newline leaves, so a file holding -a and a newline
    // compares equal to a list holding only -a.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestShutdownCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void toolPastTheWaitIsKilled_data();
    void toolPastTheWaitIsKilled();
    void endToEndWithStandIn();
};

void TestShutdownCommand::initTestCase() {
    // Interception is switched on once for the whole run; init() clears what earlier rows
    // recorded, and each test reads the boxes back with takeShown.
    Dialogs::setIntercept(true);
    // Checks the scripted command is present and executable before any row, so its absence fails
    // once here rather than as many wrong outcomes.
    QVERIFY(QFileInfo(QStringLiteral(OLVEX_FAKES_DIR "/shutdown_scripted")).isExecutable());
}

void TestShutdownCommand::init() {
    Dialogs::reset();
}

void TestShutdownCommand::cleanup() {
    for (const char* name : kFakeVariables)
        qunsetenv(name);
}

void TestShutdownCommand::outcomes_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("tool"); // "fake", "missing"
    QTest::addColumn<QString>("mode"); // FAKE_SHUTDOWN_MODE
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expectedArgs"); // empty: the tool must not run
    QTest::addColumn<Dialogs::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textIsPrefix");

    using K = Dialogs::Kind;
    const QString fake = QStringLiteral("fake");
    const QString none;
    const QStringList cancelArgs{QStringLiteral("-a")};
    // Schedule passes -s, -t and the duration in seconds, hours times 3600 plus minutes times 60:
    // 4 h gives 14400, 23 h 59 min gives 86340, 5 min gives 300.
    const auto scheduleArgs = [](int seconds) {
        return QStringList{QStringLiteral("-s"), QStringLiteral("-t"), QString::number(seconds)};
    };
    const QString scheduled = QStringLiteral("Shutdown scheduled successfully.");
    const QString cancelled = QStringLiteral("Scheduled shutdown cancelled successfully.");
    const QString conflict =
        QStringLiteral("A shutdown is already scheduled. Please cancel the existing plan first.");
    const QString noTask = QStringLiteral("No scheduled shutdown task found.");
    const QString german =
        QStringLiteral("Der Vorgang wurde abgebrochen: Zugriff verweigert (5). Überprüfen.");

    // A zero duration is refused with a warning before the command starts, so no argument file may
    // appear.
    QTest::newRow("zero duration runs nothing") << Action::Schedule << 0 << 0 << fake << none << none << none
                                                << 0 << QStringList() << K::Warning << "Invalid Time"
                                                << "Please set a duration greater than 0." << false;
    QTest::newRow("one minute is 60 seconds")
        << Action::Schedule << 0 << 1 << fake << none << none << none << 0 << scheduleArgs(60)
        << K::Information << "Success" << scheduled << false;
    QTest::newRow("longest duration")
        << Action::Schedule << 23 << 59 << fake << none << none << none << 0 << scheduleArgs(86340)
        << K::Information << "Success" << scheduled << false;
    QTest::newRow("default duration")
        << Action::Schedule << 4 << 0 << fake << none << none << none << 0 << scheduleArgs(14400)
        << K::Information << "Success" << scheduled << false;
    // Output that is only whitespace, on both streams, with exit code 0, counts as success.
    QTest::newRow("blank output is success")
        << Action::Schedule << 0 << 5 << fake << none << " \n\t \r\n"
        << "  \n"
        << 0 << scheduleArgs(300) << K::Information << "Success" << scheduled << false;
    // Text containing already, in any letter case, marks a conflict whichever stream carries it,
    // even with a nonzero exit such as 1190.
    QTest::newRow("ALREADY is a conflict despite its exit code")
        << Action::Schedule << 1 << 0 << fake << none
        << "A system shutdown has ALREADY been scheduled.(1190)\n"
        << none << 1190 << scheduleArgs(3600) << K::Warning << "Conflict" << conflict << false;
    QTest::newRow("already on stderr is a conflict")
        << Action::Schedule << 1 << 0 << fake << none << none << "shutdown already pending" << 1
        << scheduleArgs(3600) << K::Warning << "Conflict" << conflict << false;
    // On schedule, unable means failure even with exit code 0, and the box carries the command's
    // own text.
    QTest::newRow("unable on schedule is an error")
        << Action::Schedule << 1 << 0 << fake << none << "UNABLE to schedule." << none << 0
        << scheduleArgs(3600) << K::Critical << "Error" << kErrorPrefix + "UNABLE to schedule." << false;
    // Any visible text on a zero exit is still an error; the detail is stdout followed directly by
    // stderr, trimmed at both ends, so '  out ' and ' err' with a newline become 'out  err'.
    QTest::newRow("stderr alone leaves success, stdout first")
        << Action::Schedule << 1 << 0 << fake << none << "  out "
        << " err\n"
        << 0 << scheduleArgs(3600) << K::Critical << "Error" << kErrorPrefix + "out  err" << false;
    // Text in another language matches neither keyword, so it lands in the error box unchanged
    // apart from the trailing newline being trimmed.
    QTest::newRow("other language on schedule")
        << Action::Schedule << 1 << 0 << fake << none << german + "\n"
        << none << 5 << scheduleArgs(3600) << K::Critical << "Error" << kErrorPrefix + german << false;
    QTest::newRow("cancel blank is success")
        << Action::Cancel << 4 << 0 << fake << none << "\n"
        << none << 0 << cancelArgs << K::Information << "Success" << cancelled << false;
    // On cancel, unable in any letter case means no pending shutdown, reported as information
    // rather than an error.
    QTest::newRow("cancel unable is no task")
        << Action::Cancel << 4 << 0 << fake << none
        << "Unable to abort the system shutdown because no shutdown was in progress.(1116)\n"
        << none << 1116 << cancelArgs << K::Information << "No Task" << noTask << false;
    QTest::newRow("cancel lower-case unable on stderr is no task")
        << Action::Cancel << 0 << 0 << fake << none << none << "unable: nothing pending" << 1 << cancelArgs
        << K::Information << "No Task" << noTask << false;
    QTest::newRow("cancel other language is an error")
        << Action::Cancel << 4 << 0 << fake << none << german << none << 5 << cancelArgs << K::Critical
        << "Error" << kErrorPrefix + german << false;
    // A program that cannot start never writes the argument file; textIsPrefix is set because the
    // detail continues past the given words.
    QTest::newRow("missing tool on schedule")
        << Action::Schedule << 4 << 0 << "missing" << none << none << none << 0 << QStringList()
        << K::Critical << "Error" << kErrorPrefix + "The shutdown tool could not be started" << true;
    QTest::newRow("missing tool on cancel")
        << Action::Cancel << 4 << 0 << "missing" << none << none << none << 0 << QStringList() << K::Critical
        << "Error" << kErrorPrefix + "The shutdown tool could not be started" << true;
    // The row expects hang mode to keep the command running past the 300 ms wait chosen below,
    // giving the timeout message.
    QTest::newRow("hung tool on schedule")
        << Action::Schedule << 4 << 0 << fake << "hang" << none << none << 0 << scheduleArgs(14400)
        << K::Critical << "Error" << kErrorPrefix + "The shutdown tool did not answer in time." << false;
    // The timeout wins over output already written: Unable here does not turn into No Task.
    QTest::newRow("hung tool with output on cancel")
        << Action::Cancel << 4 << 0 << fake << "hang"
        << "Unable" << none << 0 << cancelArgs << K::Critical << "Error"
        << kErrorPrefix + "The shutdown tool did not answer in time." << false;
    // No output with a nonzero exit still gives an error, which names the exit code.
    QTest::newRow("silent failure exit code")
        << Action::Schedule << 4 << 0 << fake << none << none << none << 3 << scheduleArgs(14400)
        << K::Critical << "Error" << kErrorPrefix + "The shutdown tool failed with exit code 3" << true;
    // The row expects crash mode to end the command abnormally with no output, reported as a
    // stopped command.
    QTest::newRow("silent crash") << Action::Cancel << 4 << 0 << fake << "crash" << none << none << 0
                                  << cancelArgs << K::Critical << "Error"
                                  << kErrorPrefix + "The shutdown tool stopped abnormally" << true;
}

void TestShutdownCommand::outcomes() {
    QFETCH(Action, action);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, tool);
    QFETCH(QString, mode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expectedArgs);
    QFETCH(Dialogs::Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, textIsPrefix);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString argvFile = dir.filePath(QStringLiteral("argv"));
    // The command inherits the environment when it starts on the click, so every variable is set
    // before the page is built and clicked.
    qputenv("FAKE_SHUTDOWN_ARGV", argvFile.toLocal8Bit());
    qputenv("FAKE_SHUTDOWN_STDOUT", out.toLocal8Bit());
    qputenv("FAKE_SHUTDOWN_STDERR", err.toLocal8Bit());
    qputenv("FAKE_SHUTDOWN_EXIT", QByteArray::number(exitCode));
    qputenv("FAKE_SHUTDOWN_MODE", mode.toLocal8Bit());

    // A path in the new temporary folder that nothing creates, so the program cannot start.
    const QString program = tool == QLatin1String("missing")
                                ? dir.filePath(QStringLiteral("no-such-tool"))
                                : QStringLiteral(OLVEX_FAKES_DIR "/shutdown_scripted");
    // A short wait only where the tool hangs, so slow starts elsewhere never look like a hang.
    Page page(program, mode == QLatin1String("hang") ? 300 : 30000);
    QVERIFY(page.hours && page.minutes);
    page.hours->setValue(hours);
    page.minutes->setValue(minutes);
    QVERIFY(page.click(action));

    // takeShown hands over and clears the recorded boxes, so one click must leave exactly one.
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, kind);
    QCOMPARE(shown.first().title, title);
    // Prefix rows end in detail that can vary, so only the start is compared; on failure the full
    // text is printed.
    if (textIsPrefix)
        QVERIFY2(shown.first().text.startsWith(text), qPrintable(shown.first().text));
    else
        QCOMPARE(shown.first().text, text);

    // An empty expected list means the command must not have run, shown by the argument file never
    // being created.
    if (expectedArgs.isEmpty())
        QVERIFY(!QFileInfo::exists(argvFile));
    else
        QCOMPARE(readLines(argvFile), expectedArgs);
}

// A tool still running when the wait ends is ended then, not left to finish on its own: the fake
// would finish after two seconds and leave a mark, which a killed tool never does.
void TestShutdownCommand::toolPastTheWaitIsKilled_data() {
    QTest::addColumn<Action>("action");
    QTest::newRow("schedule") << Action::Schedule;
    QTest::newRow("cancel") << Action::Cancel;
}

// The row expects slow mode to sleep two seconds and then create the finished file; the 200 ms
// wait ends well before that.
void TestShutdownCommand::toolPastTheWaitIsKilled() {
    QFETCH(Action, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString finished = dir.filePath(QStringLiteral("finished"));
    qputenv("FAKE_SHUTDOWN_MODE", "slow");
    qputenv("FAKE_SHUTDOWN_SLEEP", "2");
    qputenv("FAKE_SHUTDOWN_FINISHED", finished.toLocal8Bit());

    Page page(QStringLiteral(OLVEX_FAKES_DIR "/shutdown_scripted"), 200);
    page.hours->setValue(1);
    QVERIFY(page.click(action));
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, kErrorPrefix + QStringLiteral("The shutdown tool did not answer in time."));

    // qWait keeps the event loop running for three seconds, past the two-second sleep.
    QTest::qWait(3000); // past the moment a tool left running would have finished
    QVERIFY2(!QFileInfo::exists(finished), "the tool ran on after the wait");
}

void TestShutdownCommand::endToEndWithStandIn() {
    // The executable under the tools folder, run with the sandbox variable pointed at a fresh
    // temporary folder.
    const QString standIn = QStringLiteral(OLVEX_TOOLS_DIR "/shutdown");
    QVERIFY2(QFileInfo(standIn).isExecutable(), qPrintable(standIn));

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    // qgetenv gives a null array when the variable is unset, which the restore uses to tell unset
    // from set-but-empty.
    const QByteArray savedSandbox = qgetenv("OLVEX_SANDBOX");
    qputenv("OLVEX_SANDBOX", sandbox.path().toLocal8Bit());
    // The guard restores the variable on every exit from the test, including an early return from
    // a failed QVERIFY.
    const auto restore = qScopeGuard([&] {
        if (savedSandbox.isNull())
            qunsetenv("OLVEX_SANDBOX");
        else
            qputenv("OLVEX_SANDBOX", savedSandbox);
    });

    Page page(standIn, 30000);
    QVERIFY(page.hours && page.minutes);
    page.hours->setValue(2);
    page.minutes->setValue(30);

    // The expected titles need the command to remember a pending shutdown between runs: scheduling
    // twice conflicts and cancelling twice finds no task, so the order of steps matters.
    const struct {
        Action action;
        const char* title;
    } steps[] = {{Action::Schedule, "Success"},
                 {Action::Schedule, "Conflict"},
                 {Action::Cancel, "Success"},
                 {Action::Cancel, "No Task"}};
    for (const auto& step : steps) {
        QVERIFY(page.click(step.action));
        // Each step must raise exactly one box, and only its title is checked.
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QLatin1String(step.title));
    }
}

QTEST_MAIN(TestShutdownCommand)
#include "tst_shutdowncommand.moc"
