/*
 * Exercises the shutdown tool end to end. Most tests launch the built executable as a child
 * process whose sandbox variable points at a fresh temporary folder, then check its exit code, its
 * printed text and the plan file it keeps there, which holds the due time as ISO text with
 * milliseconds. Scheduling, refusal of a second schedule, aborting, stale or damaged plans, bad
 * arguments, a missing sandbox and six simultaneous schedules are covered. The last test calls
 * shutdowntool::run in process with FaultyFileOps to fail each write step in turn. init runs
 * before every test function and data row, so no plan carries over.
 */
#include "FaultyFileOps.h"
#include "tools/shutdown/ShutdownCommand.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// The exact messages printed when a schedule is refused or an abort finds nothing; tests compare
// them after trimming, so surrounding newlines do not matter.
const QString kAlreadyScheduled = QStringLiteral("A system shutdown has already been scheduled.(1190)");
const QString kNothingToAbort =
    QStringLiteral("Unable to abort the system shutdown because no shutdown was in progress.(1116)");

// A POSIX parent only ever sees the low eight bits of a child's exit status.
int seenExitCode(int code) {
    // For example, a code of 300 would arrive as 300 & 0xff = 44, so expected codes are masked the
    // same way before comparing.
    return code & 0xff;
}

struct Outcome {
    // Stays -1 when the child times out or does not exit normally, so any exit-code check then
    // fails.
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestShutdownTool : public QObject {
    Q_OBJECT

private slots:
    void init();

    void scheduleConflictCancelNothingToCancel_data();
    void scheduleConflictCancelNothingToCancel();
    void planThatIsNoLongerPending_data();
    void planThatIsNoLongerPending();
    void badArgumentsChangeNothing_data();
    void badArgumentsChangeNothing();
    void withoutSandboxFails_data();
    void withoutSandboxFails();
    void simultaneousSchedulesLeaveOnePlan();
    void failedPlanWritesAreReported_data();
    void failedPlanWritesAreReported();

private:
    QString planPath() const {
        return QDir(m_dir->path()).filePath(QString::fromLatin1(shutdowntool::kPlanFileName));
    }
    QByteArray planContent() const;
    void writePlan(const QByteArray& content) const;
    QDateTime planDue() const;
    QProcess* startTool(const QStringList& args, const QString& sandbox, QObject* parent) const;
    Outcome runTool(const QStringList& args) const { return runToolIn(args, m_dir->path()); }
    Outcome runToolIn(const QStringList& args, const QString& sandbox) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestShutdownTool::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A missing or unreadable plan yields an empty array.
QByteArray TestShutdownTool::planContent() const {
    QFile file(planPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestShutdownTool::writePlan(const QByteArray& content) const {
    QFile file(planPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Missing, blank or damaged content gives an invalid QDateTime; trimming lets a trailing newline
// pass.
QDateTime TestShutdownTool::planDue() const {
    return QDateTime::fromString(QString::fromLatin1(planContent()).trimmed(), Qt::ISODateWithMs);
}

QProcess* TestShutdownTool::startTool(const QStringList& args, const QString& sandbox,
                                      QObject* parent) const {
    auto* process = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited value is dropped first, so a null sandbox runs with the variable unset, while
    // an empty but non-null string is passed as an empty value.
    env.remove(QStringLiteral("OLVEX_SANDBOX"));
    if (!sandbox.isNull())
        env.insert(QStringLiteral("OLVEX_SANDBOX"), sandbox);
    process->setProcessEnvironment(env);
    process->start(QDir(QStringLiteral(OLVEX_TOOLS_DIR)).filePath(QStringLiteral("shutdown")), args);
    return process;
}

Outcome TestShutdownTool::runToolIn(const QStringList& args, const QString& sandbox) const {
    // The process is a child of this stack object and is deleted on return, so its output is read
    // before that.
    QObject owner;
    QProcess* process = startTool(args, sandbox, &owner);
    Outcome outcome;
    // Thirty seconds at most; a timeout or crash is logged and returns the default Outcome.
    if (!process->waitForFinished(30000) || process->exitStatus() != QProcess::NormalExit) {
        qWarning() << "stand-in did not finish:" << process->errorString();
        return outcome;
    }
    outcome.exitCode = process->exitCode();
    outcome.out = QString::fromLocal8Bit(process->readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process->readAllStandardError());
    return outcome;
}

// Options are accepted with a dash or a slash and in either letter case; the last row mixes both
// signs.
void TestShutdownTool::scheduleConflictCancelNothingToCancel_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("a");
    QTest::newRow("dashes") << "-s"
                            << "-t"
                            << "-a";
    QTest::newRow("slashes") << "/s"
                             << "/t"
                             << "/a";
    QTest::newRow("upper case") << "-S"
                                << "/T"
                                << "/A";
}

void TestShutdownTool::scheduleConflictCancelNothingToCancel() {
    QFETCH(QString, s);
    QFETCH(QString, t);
    QFETCH(QString, a);

    // before and after bracket the run, so the due time must lie between before plus 3600 s, less
    // 1 ms of slack, and after plus 3600 s.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    Outcome r = runTool({s, t, QStringLiteral("3600")});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out + r.err, QString());
    const QDateTime due = planDue();
    QVERIFY2(due.isValid(), planContent().constData());
    QVERIFY(due >= before.addSecs(3600).addMSecs(-1) && due <= after.addSecs(3600));

    // A second schedule is refused and must leave the first plan byte for byte unchanged.
    const QByteArray firstPlan = planContent();
    r = runTool({s, t, QStringLiteral("60")});
    QCOMPARE(r.exitCode, seenExitCode(shutdowntool::ShutdownAlreadyScheduled));
    QCOMPARE((r.out + r.err).trimmed(), kAlreadyScheduled);
    QCOMPARE(planContent(), firstPlan);

    r = runTool({a});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out + r.err, QString());
    QVERIFY(!QFile::exists(planPath()));

    // With the plan already removed, a second abort gets the nothing-to-abort message.
    r = runTool({a});
    QCOMPARE(r.exitCode, seenExitCode(shutdowntool::NoShutdownInProgress));
    QCOMPARE((r.out + r.err).trimmed(), kNothingToAbort);

    // After a cancel a new plan can be made again.
    r = runTool({s, t, QStringLiteral("120")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(planDue() > QDateTime::currentDateTimeUtc());
}

// Each row leaves a plan that is not pending: a past due time, one scheduled with delay 0,
// unreadable text or a blank line. Abort must treat it as no shutdown, and a new schedule must
// replace it.
void TestShutdownTool::planThatIsNoLongerPending_data() {
    QTest::addColumn<QByteArray>("plan"); // empty: made by the stand-in itself with a delay of 0
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::newRow("due a second ago") << now.addSecs(-1).toString(Qt::ISODateWithMs).toLatin1();
    QTest::newRow("due yesterday") << now.addDays(-1).toString(Qt::ISODateWithMs).toLatin1() + '\n';
    QTest::newRow("scheduled with -t 0") << QByteArray();
    QTest::newRow("damaged") << QByteArray("tomorrow, probably\n");
    QTest::newRow("blank") << QByteArray("\n");
}

void TestShutdownTool::planThatIsNoLongerPending() {
    QFETCH(QByteArray, plan);
    const auto makePlan = [&] {
        if (plan.isEmpty())
            QCOMPARE(runTool({QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("0")}).exitCode, 0);
        else
            writePlan(plan);
    };

    // makePlan runs before each step, so the abort and the schedule both meet the same stale plan
    // whatever the abort did to the file.
    makePlan();
    Outcome r = runTool({QStringLiteral("-a")});
    QCOMPARE(r.exitCode, seenExitCode(shutdowntool::NoShutdownInProgress));
    QCOMPARE((r.out + r.err).trimmed(), kNothingToAbort);

    makePlan();
    r = runTool({QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("600")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out + r.err, QString());
    // A 600 s delay is checked against 590 s from now, leaving ten seconds for the run itself.
    QVERIFY(planDue() > QDateTime::currentDateTimeUtc().addSecs(590));
}

// Every row must be rejected as a usage error; 315360001 is one second over ten 365-day years of
// 315360000 s.
void TestShutdownTool::badArgumentsChangeNothing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList();
    QTest::newRow("unknown option") << QStringList{"-x"};
    QTest::newRow("restart is not offered") << QStringList{"-r", "-t", "60"};
    QTest::newRow("delay without -s") << QStringList{"-t", "60"};
    QTest::newRow("missing delay") << QStringList{"-s", "-t"};
    QTest::newRow("word as delay") << QStringList{"-s", "-t", "soon"};
    QTest::newRow("negative delay") << QStringList{"-s", "-t", "-5"};
    QTest::newRow("signed delay") << QStringList{"-s", "-t", "+60"};
    QTest::newRow("fractional delay") << QStringList{"-s", "-t", "1.5"};
    QTest::newRow("delay over ten years") << QStringList{"-s", "-t", "315360001"};
    QTest::newRow("huge delay") << QStringList{"-s", "-t", "99999999999999999999"};
    QTest::newRow("schedule and abort") << QStringList{"-s", "-a"};
    QTest::newRow("abort with delay") << QStringList{"-a", "-t", "60"};
    QTest::newRow("repeated option") << QStringList{"-s", "-s"};
    QTest::newRow("no option sign") << QStringList{"s", "t", "60"};
    QTest::newRow("glued delay") << QStringList{"-s", "-t60"};
}

// A plan due in an hour is written first; whatever the arguments, the tool must exit with
// InvalidParameter, print usage only on stderr and leave that plan byte-identical.
void TestShutdownTool::badArgumentsChangeNothing() {
    QFETCH(QStringList, args);
    const QByteArray pending =
        QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs).toLatin1();
    writePlan(pending);

    const Outcome r = runTool(args);
    QCOMPARE(r.exitCode, int(shutdowntool::InvalidParameter));
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QLatin1String("Usage:")), qPrintable(r.err));
    // The program reads these two words as the platform's answers; a usage error must not carry them.
    QVERIFY(!r.err.contains(QLatin1String("already"), Qt::CaseInsensitive));
    QVERIFY(!r.err.contains(QLatin1String("unable"), Qt::CaseInsensitive));
    QCOMPARE(planContent(), pending);
}

// Each command runs with the variable unset, set to an empty string and set to a folder that does
// not exist.
void TestShutdownTool::withoutSandboxFails_data() {
    QTest::addColumn<QString>("sandbox");
    QTest::addColumn<QStringList>("args");
    const QStringList schedule{"-s", "-t", "60"};
    const QStringList abort{"-a"};
    for (const auto& [label, args] : {std::pair{"schedule", schedule}, std::pair{"abort", abort}}) {
        QTest::addRow("%s, unset", label) << QString() << args;
        QTest::addRow("%s, empty", label) << QString(QLatin1String("")) << args;
        QTest::addRow("%s, missing folder", label) << QStringLiteral("missing-sandbox") << args;
    }
}

void TestShutdownTool::withoutSandboxFails() {
    QFETCH(QString, sandbox);
    QFETCH(QStringList, args);
    // The relative name becomes a path inside the temporary folder that init has just created
    // empty.
    if (sandbox == QLatin1String("missing-sandbox"))
        sandbox = QDir(m_dir->path()).filePath(sandbox);

    const Outcome r = runToolIn(args, sandbox);
    QCOMPARE(r.exitCode, int(shutdowntool::Failure));
    QVERIFY2(r.err.contains(QLatin1String("sandbox")), qPrintable(r.err));
    QVERIFY(!r.err.contains(QLatin1String("already"), Qt::CaseInsensitive));
    QVERIFY(!r.err.contains(QLatin1String("unable"), Qt::CaseInsensitive));
    // The tool must not create the sandbox; for the unset and empty rows the path is empty and
    // QFileInfo::exists reports false.
    QVERIFY(!QFileInfo::exists(sandbox));
}

// Six copies start at once with delays 600 to 605; exactly one may schedule and the other five
// must be refused. A child with any other exit code counts toward neither total, so it also fails
// the test.
void TestShutdownTool::simultaneousSchedulesLeaveOnePlan() {
    QObject owner;
    std::vector<QProcess*> processes;
    for (int i = 0; i < 6; ++i)
        processes.push_back(startTool({QStringLiteral("-s"), QStringLiteral("-t"), QString::number(600 + i)},
                                      m_dir->path(), &owner));
    int scheduled = 0, refused = 0;
    for (QProcess* process : processes) {
        QVERIFY(process->waitForFinished(30000));
        if (process->exitCode() == 0)
            ++scheduled;
        else if (process->exitCode() == seenExitCode(shutdowntool::ShutdownAlreadyScheduled))
            ++refused;
    }
    QCOMPARE(scheduled, 1);
    QCOMPARE(refused, 5);
    QVERIFY(planDue().isValid());
}

// Budget rows make the write run out of space after a growing number of bytes; call rows fail one
// chosen call with the given errno. The read-only row expects the same message as access denied.
void TestShutdownTool::failedPlanWritesAreReported_data() {
    QTest::addColumn<bool>("byBudget"); // fill the disk after N bytes, or fail the N-th call
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("disk full after every byte count")
        << true << int(ENOSPC) << "There is not enough space on the disk.(112)";
    QTest::newRow("every call, disk full")
        << false << int(ENOSPC) << "There is not enough space on the disk.(112)";
    QTest::newRow("every call, access denied") << false << int(EACCES) << "Access is denied.(5)";
    QTest::newRow("every call, read-only") << false << int(EROFS) << "Access is denied.(5)";
}

// A plan that cannot be written is never reported as scheduled (silence means success to the
// page): the platform's text, exit 1, no plan and no temporary file left.
void TestShutdownTool::failedPlanWritesAreReported() {
    QFETCH(bool, byBudget);
    QFETCH(int, error);
    QFETCH(QString, text);
    // A fixed current time makes every run produce the same plan bytes, which the check after
    // restoring relies on.
    const QDateTime now = QDateTime::fromString("2030-01-01T12:00:00Z", Qt::ISODate);
    // With no fault set, the good run leaves in it the number of bytes written and calls made, and
    // those numbers bound the loop below.
    FaultyFileOps clean;
    {
        QString out, err;
        QTextStream o(&out), e(&err);
        QCOMPARE(shutdowntool::run({"-s", "-t", "60"}, m_dir->path(), now, o, e, clean), 0);
    }
    const QByteArray plan = planContent();
    QVERIFY(!plan.isEmpty());
    // For example, if the good run wrote 3 bytes, budgets 0, 1 and 2 each cut the write at a
    // different point.
    const int steps = byBudget ? int(clean.written) : clean.calls;
    for (int step = 0; step < steps; ++step) {
        // The plan is removed first so the run is not simply refused as already scheduled.
        QVERIFY(QFile::remove(planPath()));
        FaultyFileOps ops;
        if (byBudget)
            ops.budget = step;
        else
            ops.failCall = step;
        ops.failError = error;
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = shutdowntool::run({"-s", "-t", "60"}, m_dir->path(), now, o, e, ops);
        QCOMPARE(code, int(shutdowntool::Failure));
        QVERIFY2(err.contains(text), qPrintable(err));
        QVERIFY(out.isEmpty());
        QVERIFY(!QFile::exists(planPath()));
        // No partial or temporary file whose name starts with shutdown.plan may be left behind,
        // hidden ones included.
        QCOMPARE(QDir(m_dir->path()).entryList({"shutdown.plan*"}, QDir::Files | QDir::Hidden),
                 QStringList());
        if (QTest::currentTestFailed()) {
            qWarning("at step %d", step);
            return;
        }
        // Put the plan back for the next round.
        QString o2, e2;
        QTextStream o2s(&o2), e2s(&e2);
        // The plan is restored by a run without the FaultyFileOps argument and must match the
        // first good plan exactly.
        QCOMPARE(shutdowntool::run({"-s", "-t", "60"}, m_dir->path(), now, o2s, e2s), 0);
        QCOMPARE(planContent(), plan);
    }
}

QTEST_GUILESS_MAIN(TestShutdownTool)
#include "tst_shutdowntool.moc"
