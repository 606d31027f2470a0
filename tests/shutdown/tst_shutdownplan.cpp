/*
 * Checks the shutdown plan the widget keeps beside the command: after a successful schedule it
 * saves the due time to a file under the root folder, shows it with the time left, counts it down
 * on its timer and drops it when due. Each Page is one run over a root folder, so a second Page on
 * that folder checks what a restart reads back. Tests cover which outcomes keep, replace or drop
 * the plan, plan files found on start, saves that fail, save() under a byte limit, and the default
 * root folder.
 */
#include "config/AppConfig.h"
#include "platform/Dialogs.h"
#include "shutdown/ScheduledShutdownWidget.h"
#include "shutdown/ShutdownPlan.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Only these two are set, through Page::click; cleanup() unsets them after each test.
const char* const kFakeVariables[] = {"FAKE_SHUTDOWN_STDOUT", "FAKE_SHUTDOWN_EXIT"};
const QString kFake = QStringLiteral(OLVEX_FAKES_DIR "/shutdown_scripted");

// Tuesday 9:05:07 PM, local time.
const QDateTime kStart(QDate(2024, 6, 11), QTime(21, 5, 7));

enum class Action { Schedule, Cancel };

// A clock that says what the test set, however often it is read.
struct FixedClock {
    // Shared with each lambda from function(), so set() moves the clock of every Page built from
    // this clock, including pages already built.
    std::shared_ptr<QDateTime> time = std::make_shared<QDateTime>(kStart);
    std::function<QDateTime()> function() const {
        return [time = time] { return *time; };
    }
    // Const because it writes the shared time, not the pointer.
    void set(const QDateTime& moment) const { *time = moment; }
};

// One run of the program's page over a root folder; a second Page on the same root is a restart.
struct Page {
    std::unique_ptr<ScheduledShutdownWidget> widget;
    QLabel* plan = nullptr;
    QLabel* estimate = nullptr;
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;

    // An empty rootDir leaves the widget to choose its folder, as defaultsToTheProgramRootFolder
    // checks; program defaults to the scripted command.
    Page(const QString& rootDir, const FixedClock& clock, const QString& program = kFake) {
        ShutdownPageDeps deps;
        deps.program = program;
        deps.now = clock.function();
        deps.rootDir = rootDir;
        widget = std::make_unique<ScheduledShutdownWidget>(deps);
        plan = widget->findChild<QLabel*>(QStringLiteral("planLabel"));
        estimate = widget->findChild<QLabel*>(QStringLiteral("shutdownTimeLabel"));
        hours = widget->findChild<QSpinBox*>(QStringLiteral("hourSpinBox"));
        minutes = widget->findChild<QSpinBox*>(QStringLiteral("minuteSpinBox"));
    }
    bool complete() const { return plan && estimate && hours && minutes; }

    // The plan line as the user sees it; empty while it is hidden.
    QString planText() const { return plan->isHidden() ? QString() : plan->text(); }

    // Clicks a button with the scripted tool answering out / exitCode; the title of the one box shown.
    QString click(Action action, const QString& out = QString(), int exitCode = 0) {
        // Set before the click because the command starts on it and inherits the environment then.
        qputenv("FAKE_SHUTDOWN_STDOUT", out.toLocal8Bit());
        qputenv("FAKE_SHUTDOWN_EXIT", QByteArray::number(exitCode));
        auto* button = widget->findChild<QPushButton*>(
            action == Action::Schedule ? QStringLiteral("scheduleButton") : QStringLiteral("cancelButton"));
        if (!button)
            return QStringLiteral("<no button>");
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        // A missing button or a box count other than one comes back as text that cannot equal a
        // title, so the caller's QCOMPARE prints what happened.
        return shown.size() == 1 ? shown.first().title : QStringLiteral("<%1 boxes>").arg(shown.size());
    }

    QString schedule(int h, int m) {
        hours->setValue(h);
        minutes->setValue(m);
        return click(Action::Schedule);
    }
};

// The left part is hours:minutes:seconds with hours not wrapping, so a whole day shows as
// 24:00:00.
QString planLine(const QString& due, const QString& left) {
    return QStringLiteral("Shutdown planned for %1 (%2 left)").arg(due, left);
}

QString planPath(const QTemporaryDir& root) {
    return root.filePath(QString::fromLatin1(shutdownplan::kFileName));
}

// True only if the file opened and every byte was written; an empty array writes nothing and still
// counts as written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An absent or unreadable file reads as empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestShutdownPlan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scheduleShowsThePlan_data();
    void scheduleShowsThePlan();
    void countsDownAndGoesWhenPassed();
    void outcomeKeepsOrDropsThePlan_data();
    void outcomeKeepsOrDropsThePlan();
    void planFileOnStart_data();
    void planFileOnStart();
    void planThatCannotBeSaved_data();
    void planThatCannotBeSaved();
    void fullDiskAtEveryByteBudget();
    void defaultsToTheProgramRootFolder();
};

void TestShutdownPlan::initTestCase() {
    Dialogs::setIntercept(true);
    QVERIFY(QFileInfo(kFake).isExecutable());
}

void TestShutdownPlan::init() {
    Dialogs::reset();
}

void TestShutdownPlan::cleanup() {
    for (const char* name : kFakeVariables)
        qunsetenv(name);
}

void TestShutdownPlan::scheduleShowsThePlan_data() {
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("line");

    // 21:05:07 plus four hours is 1:05:07 AM on Wednesday, with 4:00:00 left because the fixed
    // clock does not move.
    QTest::newRow("default four hours") << kStart << 4 << 0 << planLine("Wed 1:05:07 AM", "4:00:00");
    QTest::newRow("one minute") << kStart << 0 << 1 << planLine("Tue 9:06:07 PM", "0:01:00");
    // Sunday 23:58:30 plus 23 h 59 min is 11:57:30 PM on Monday.
    QTest::newRow("longest, over midnight") << QDateTime(QDate(2024, 6, 16), QTime(23, 58, 30)) << 23 << 59
                                            << planLine("Mon 11:57:30 PM", "23:59:00");
}

void TestShutdownPlan::scheduleShowsThePlan() {
    QFETCH(QDateTime, clock);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, line);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    FixedClock time;
    time.set(clock);
    Page page(root.path(), time);
    QVERIFY(page.complete());
    // A fresh folder holds no plan file, so the line starts hidden.
    QVERIFY(page.plan->isHidden());

    QCOMPARE(page.schedule(hours, minutes), QStringLiteral("Success"));
    QCOMPARE(page.planText(), line);

    // The plan is what was scheduled, not the estimate: changing the duration leaves it alone.
    page.hours->setValue(hours == 1 ? 2 : 1);
    QCOMPARE(page.planText(), line);

    // A second page on the same folder reads the saved file, so the line survives a restart.
    Page restarted(root.path(), time);
    QCOMPARE(restarted.planText(), line);
}

void TestShutdownPlan::countsDownAndGoesWhenPassed() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    FixedClock time;
    Page page(root.path(), time);
    QVERIFY(page.complete());
    // 21:05:07 plus 2 h 30 min puts the plan at 11:35:07 PM.
    QCOMPARE(page.schedule(2, 30), QStringLiteral("Success"));
    const QString due = QStringLiteral("Tue 11:35:07 PM");
    QCOMPARE(page.planText(), planLine(due, "2:30:00"));

    // The page's own one-second timer drives the countdown, beside the still moving estimate.
    time.set(kStart.addSecs(1));
    // QTRY waits for a timer tick to read the moved clock; the due time stays put while the time
    // left drops by one second.
    QTRY_COMPARE(page.planText(), planLine(due, "2:29:59"));
    // The estimate follows the live reading: 21:05:08 plus 2:30 is 11:35:08 PM, a second past the
    // plan.
    QCOMPARE(page.estimate->text(), QStringLiteral("Tue 11:35:08 PM"));
    time.set(kStart.addSecs(2 * 3600 + 29 * 60 + 59));
    // One second before due the line shows 0:00:01 and the file is still on disk.
    QTRY_COMPARE(page.planText(), planLine(due, "0:00:01"));
    QVERIFY(QFileInfo::exists(planPath(root)));

    time.set(kStart.addSecs(2 * 3600 + 30 * 60));
    // At exactly the due time the line hides and the file is deleted, so due counts as passed.
    QTRY_VERIFY(page.plan->isHidden());
    QVERIFY(!QFileInfo::exists(planPath(root)));
    // Gone for good: a restart does not bring it back even with a clock that reads earlier.
    time.set(kStart.addSecs(3600));
    // With the file gone nothing comes back, even though one hour after start is before the old
    // due time.
    QCOMPARE(Page(root.path(), time).planText(), QString());
}

void TestShutdownPlan::outcomeKeepsOrDropsThePlan_data() {
    QTest::addColumn<bool>("planBefore"); // a 1 h plan made at the start, then the program restarted
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("missingTool");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line"); // after the click, and after another restart

    // The click comes ten minutes after the start; a new plan is then 1 h 10 min ahead of the old.
    const QString kept = planLine("Tue 10:05:07 PM", "0:50:00");
    // The old plan made at 21:05:07 is due 10:05:07 PM, 50 min after the 21:15:07 click; a new 1 h
    // plan from the click is due 10:15:07 PM.
    const QString renewed = planLine("Tue 10:15:07 PM", "1:00:00");
    const QString none;
    const QString already = QStringLiteral("A system shutdown has already been scheduled.(1190)");
    const QString unable = QStringLiteral("Unable to abort the system shutdown because no shutdown was in "
                                          "progress.(1116)");
    const QString denied = QStringLiteral("Access is denied.(5)");

    // Only a successful cancel or one that finds nothing pending drops the plan; every failed
    // cancel keeps it.
    QTest::newRow("cancelled") << true << Action::Cancel << none << 0 << false << "Success" << none;
    QTest::newRow("nothing to cancel")
        << true << Action::Cancel << unable << 1116 << false << "No Task" << none;
    QTest::newRow("cancel refused") << true << Action::Cancel << denied << 5 << false << "Error" << kept;
    QTest::newRow("cancel with a missing tool")
        << true << Action::Cancel << none << 0 << true << "Error" << kept;
    QTest::newRow("cancel failing silently")
        << true << Action::Cancel << none << 3 << false << "Error" << kept;
    // A conflict or refused schedule keeps the old plan; only success replaces it with the new due
    // time.
    QTest::newRow("schedule in conflict")
        << true << Action::Schedule << already << 1190 << false << "Conflict" << kept;
    QTest::newRow("schedule refused") << true << Action::Schedule << denied << 5 << false << "Error" << kept;
    QTest::newRow("schedule accepted again")
        << true << Action::Schedule << none << 0 << false << "Success" << renewed;
    // Without an earlier plan, only a successful schedule creates one.
    QTest::newRow("no plan: conflict")
        << false << Action::Schedule << already << 1190 << false << "Conflict" << none;
    QTest::newRow("no plan: schedule refused")
        << false << Action::Schedule << denied << 5 << false << "Error" << none;
    QTest::newRow("no plan: missing tool")
        << false << Action::Schedule << none << 0 << true << "Error" << none;
    QTest::newRow("no plan: schedule failing silently")
        << false << Action::Schedule << none << 3 << false << "Error" << none;
    QTest::newRow("no plan: scheduled")
        << false << Action::Schedule << none << 0 << false << "Success" << renewed;
    QTest::newRow("no plan: nothing to cancel")
        << false << Action::Cancel << unable << 1116 << false << "No Task" << none;
}

void TestShutdownPlan::outcomeKeepsOrDropsThePlan() {
    QFETCH(bool, planBefore);
    QFETCH(Action, action);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(bool, missingTool);
    QFETCH(QString, title);
    QFETCH(QString, line);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    FixedClock time;
    // The first run schedules 1 h at 21:05:07 and ends with its scope, leaving only the file for
    // the later page.
    if (planBefore) {
        Page first(root.path(), time);
        QVERIFY(first.complete());
        QCOMPARE(first.schedule(1, 0), QStringLiteral("Success"));
    }

    time.set(kStart.addSecs(600));
    // A path in the temporary folder that nothing creates, so the program cannot start.
    const QString program = missingTool ? root.filePath(QStringLiteral("no-such-tool")) : kFake;
    Page page(root.path(), time, program);
    QVERIFY(page.complete());
    // The restarted page shows the old plan ten minutes on.
    QCOMPARE(page.planText(), planBefore ? planLine("Tue 10:05:07 PM", "0:50:00") : QString());
    // One hour, so a successful schedule gives the renewed line.
    page.hours->setValue(1);
    QCOMPARE(page.click(action, out, exitCode), title);
    QCOMPARE(page.planText(), line);

    // A further page with the usual program reads the file, so the shown line and the saved plan
    // must agree.
    QCOMPARE(Page(root.path(), time).planText(), line);
    // The plan file exists exactly when a line is expected.
    QCOMPARE(QFileInfo::exists(planPath(root)), !line.isEmpty());
}

void TestShutdownPlan::planFileOnStart_data() {
    QTest::addColumn<QByteArray>("content"); // empty with folder set: a folder stands in its place
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("fileKept");

    const auto at = [](qint64 secondsFromStart) {
        // The due time goes to disk in UTC as ISO text with milliseconds and a newline, while the
        // expected lines are in local time like kStart.
        return kStart.addSecs(secondsFromStart).toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    };
    const QString none;

    // A plan up to a full day ahead, that day included, is shown and its file left in place.
    QTest::newRow("an hour ahead") << at(3600) << false << planLine("Tue 10:05:07 PM", "1:00:00") << true;
    QTest::newRow("one second ahead") << at(1) << false << planLine("Tue 9:05:08 PM", "0:00:01") << true;
    QTest::newRow("without a line end")
        << at(60).trimmed() << false << planLine("Tue 9:06:07 PM", "0:01:00") << true;
    QTest::newRow("a whole day ahead")
        << at(24 * 3600) << false << planLine("Wed 9:05:07 PM", "24:00:00") << true;
    // A plan due now or already passed is dropped: nothing shown and the file deleted.
    QTest::newRow("due now") << at(0) << false << none << false;
    QTest::newRow("passed") << at(-3600) << false << none << false;
    // One second beyond a day ahead is not shown, yet the file is left as it is.
    QTest::newRow("more than a day ahead") << at(24 * 3600 + 1) << false << none << true;
    // Files that hold no usable time are ignored and kept unchanged.
    QTest::newRow("empty") << QByteArray() << false << none << true;
    QTest::newRow("blank") << QByteArray(" \r\n\t\n") << false << none << true;
    QTest::newRow("words") << QByteArray("in an hour\n") << false << none << true;
    QTest::newRow("cut short") << at(3600).left(12) << false << none << true;
    // A day that does not exist in February fails although the text has the right shape.
    QTest::newRow("no such day") << QByteArray("2024-02-30T21:05:07.000Z\n") << false << none << true;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01\x80", 5) << false << none << true;
    // A valid time followed by 4096 spaces is refused as well, though trimming alone would leave a
    // valid time.
    QTest::newRow("a valid time buried in a large file")
        << at(3600) + QByteArray(4096, ' ') << false << none << true;
    QTest::newRow("a folder") << QByteArray() << true << none << true;
}

void TestShutdownPlan::planFileOnStart() {
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QFETCH(QString, line);
    QFETCH(bool, fileKept);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = planPath(root);
    // Either a directory made at the plan file's path or a file holding the row's bytes.
    QVERIFY(folder ? QDir().mkpath(path) : writeFile(path, content));

    FixedClock time;
    Page page(root.path(), time);
    QVERIFY(page.complete());
    QCOMPARE(page.planText(), line);
    // kStart plus the default four hours; the estimate is right whatever the plan file held.
    QCOMPARE(page.estimate->text(), QStringLiteral("Wed 1:05:07 AM")); // the page works either way
    QCOMPARE(QFileInfo::exists(path), fileKept);
    // A kept file must keep its exact bytes.
    if (fileKept && !folder)
        QCOMPARE(readFile(path), content); // a file the page cannot use is not its to change
}

void TestShutdownPlan::planThatCannotBeSaved_data() {
    QTest::addColumn<QString>("rootName"); // below a temporary folder
    QTest::addColumn<bool>("folderAtPlanPath");

    // The root is a subfolder that is never created, so the plan file's folder is missing.
    QTest::newRow("root folder gone") << "gone" << false;
    // An empty name uses the temporary folder itself, with a directory already at the plan path.
    QTest::newRow("a folder where the plan goes") << "" << true;
}

void TestShutdownPlan::planThatCannotBeSaved() {
    QFETCH(QString, rootName);
    QFETCH(bool, folderAtPlanPath);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString rootDir = rootName.isEmpty() ? temp.path() : temp.filePath(rootName);
    if (folderAtPlanPath)
        QVERIFY(QDir().mkpath(planPath(temp)));
    // Taken before the run and compared at the end, so a failed save must add no entry, such as a
    // created root or a leftover file.
    const QStringList before = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    FixedClock time;
    Page page(rootDir, time);
    QVERIFY(page.complete());
    // ignoreMessage also fails the test if no matching warning arrives, so the failed save must be
    // logged.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^\\[Shutdown\\] Failed to save the shutdown plan: "));
    // The shutdown is scheduled all the same; this run still shows it, a restart cannot.
    QCOMPARE(page.schedule(1, 0), QStringLiteral("Success"));
    QCOMPARE(page.planText(), planLine("Tue 10:05:07 PM", "1:00:00"));
    // A restart finds no saved plan.
    QCOMPARE(Page(rootDir, time).planText(), QString());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A disk that fills up at any byte of the new plan: save() says so and the old plan stays whole.
void TestShutdownPlan::fullDiskAtEveryByteBudget() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString path = planPath(temp);
    const QDateTime oldDue = kStart.addSecs(600);
    const QDateTime newDue = kStart.addSecs(7200);
    QString error;
    // Saving the new due time first captures its exact bytes, whose size is the top of the budget
    // loop.
    QVERIFY(shutdownplan::save(path, newDue, &error));
    const QByteArray newPlan = readFile(path);
    QVERIFY(shutdownplan::save(path, oldDue, &error));
    const QByteArray oldPlan = readFile(path);
    QVERIFY(!oldPlan.isEmpty() && oldPlan != newPlan);

    // Budgets run from 0 through the full size of the new plan, one byte at a time; each pass
    // starts again from the old plan on disk.
    for (qint64 budget = 0; budget <= newPlan.size(); ++budget) {
        const QString row = QStringLiteral("budget %1").arg(budget);
        QVERIFY(shutdownplan::save(path, oldDue, &error));
        bool saved = false;
        {
            // The limit holds only inside this block, so the checks after it read and list files
            // without it.
            const FileSizeLimit limit(static_cast<rlim_t>(budget));
            QVERIFY(limit.ok());
            saved = shutdownplan::save(path, newDue, &error);
        }
        // Saving succeeds only when the budget covers the whole new plan; one byte short must
        // fail.
        QVERIFY2(saved == (budget == newPlan.size()), qPrintable(row));
        // The file holds either all of the new plan or all of the old, never a cut mix.
        QVERIFY2(readFile(path) == (saved ? newPlan : oldPlan), qPrintable(row));
        // The listing includes hidden files, so any leftover temporary file from a failed save
        // would show; only the plan file may remain.
        QVERIFY2(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden) ==
                     QStringList{shutdownplan::kFileName},
                 qPrintable(row));
        // load must return the due time matching whichever content is on disk.
        QCOMPARE(shutdownplan::load(path), std::optional<QDateTime>(saved ? newDue : oldDue));
    }
}

void TestShutdownPlan::defaultsToTheProgramRootFolder() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("figures"))));
    // The configuration is pointed at this folder; the page below, given an empty rootDir, is then
    // expected to save its plan here.
    AppConfig::initializeFrom(root.path());

    FixedClock time;
    Page page(QString(), time);
    QVERIFY(page.complete());
    QCOMPARE(page.schedule(1, 0), QStringLiteral("Success"));
    QVERIFY(QFileInfo::exists(planPath(root)));
    // Reading with the folder named outright confirms the default root was this folder.
    QCOMPARE(Page(root.path(), time).planText(), planLine("Tue 10:05:07 PM", "1:00:00"));
}

QTEST_MAIN(TestShutdownPlan)
#include "tst_shutdownplan.moc"
