/*
 * Tests the single-instance lock on a root folder in two ways. In process, it puts the lock file
 * in a temporary folder into one of eight states and checks whether InstanceLock::acquire
 * succeeds. It also checks that a refusal shows exactly one warning and leaves the file byte for
 * byte as it was, and that a success removes the file when the lock is destroyed. End to end, it
 * copies the built program and its rule data into a fresh folder and runs copies headless. A
 * second copy must exit with code 1 while the first keeps the lock, and a killed copy's leftover
 * lock must not stop the next one.
 */
#include "app/InstanceLock.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The state of the lock file before acquire runs, one per data row. The two empty cases differ
// only in the file's age, and the test expects the old one to be taken over and the new one
// respected.
enum class Before {
    Nothing,
    HeldByARunningProgram,
    HeldForAnHour, // a running program's lock that has not been touched since it started
    LeftByADeadProgram,
    EmptyAndOld, // a program died between creating the file and writing it
    GarbledAndOld,
    EmptyAndNew, // another program is writing it right now
    NoRootFolder,
};

// The same path is used to prepare the file beforehand and to inspect it afterwards.
QString lockPath(const QString& rootDir) {
    return QDir(rootDir).filePath(QString::fromLatin1(InstanceLock::kFileName));
}

// True only if the file opened and every byte was written; WriteOnly truncates whatever the file
// held before.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a missing lock
// file compares equal to an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Moves the modification time back by seconds, e.g. 3600 makes the file look an hour old. The file
// is opened in Append mode so its contents are left untouched.
bool backdate(const QString& path, qint64 seconds) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                                                            QFileDevice::FileModificationTime);
}

// The process id that the lock file at path names; 0 when it names none.
qint64 holder(const QString& path) {
    // A file that getLockInfo cannot read or parse gives 0.
    qint64 pid = 0;
    return QLockFile(path).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// The id of a process that has ended.
qint64 deadProcessId() {
    // Runs /bin/true to completion, so the returned id belonged to a process that has already
    // exited. Returns 0 if the process did not start or did not finish.
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    return process.waitForFinished() ? pid : 0;
}

// The built program, copied into a root folder of its own with the data it starts with.
class InstalledProgram {
public:
    // Ready only if the temporary folder exists, the figures subfolder was made, and both the
    // binary and rule.json were copied; the chain stops at the first step that fails.
    InstalledProgram() {
        const QString program = m_root.filePath(QStringLiteral("olvex"));
        m_ready = m_root.isValid() && QDir().mkpath(m_root.filePath(QStringLiteral("figures"))) &&
                  QFile::copy(QStringLiteral(OLVEX_TOOLS_DIR "/olvex"), program) &&
                  QFile::copy(QStringLiteral(OLVEX_SOURCE_DIR "/data/rule.json"),
                              m_root.filePath(QStringLiteral("rule.json")));
    }
    // Kills and waits for every copy started here, so no copy outlives the temporary folder, which
    // is removed afterwards when m_root is destroyed.
    ~InstalledProgram() {
        for (const auto& process : m_started) {
            process->kill();
            process->waitForFinished();
        }
    }
    bool ready() const { return m_ready; }
    QString root() const { return m_root.path(); }
    QString log() const { return m_root.filePath(QStringLiteral("debug.log")); }

    // Each copy starts from the root folder on the offscreen platform, with dialogs sent to
    // standard error so the test can read the warning a refused copy prints. This object owns the
    // process; the returned pointer stays valid until this object is destroyed.
    QProcess* start() {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("OLVEX_SANDBOX")); // the sandbox of this root folder
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QString::fromLatin1(Dialogs::kToStandardErrorVariable), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(m_root.path());
        process->start(m_root.filePath(QStringLiteral("olvex")), {});
        m_started.push_back(std::move(process));
        return m_started.back().get();
    }

    // True once the program's window has been built: its pages have logged.
    bool windowBuilt() const { return readFile(log()).contains("Rules loaded successfully from:"); }

private:
    QTemporaryDir m_root;
    bool m_ready = false;
    // Every copy started, in order; the destructor stops each one.
    std::vector<std::unique_ptr<QProcess>> m_started;
};

} // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void acquire_data();
    void acquire();
    void secondProgramOnTheSameRootStops();
    void programThatDiedDoesNotKeepTheRootFolder();
};

void TestInstanceLock::initTestCase() {
    // With interception on, dialogs are recorded and read back through takeShown, so acquire can
    // be checked without a screen.
    Dialogs::setIntercept(true);
}

void TestInstanceLock::init() {
    // Clears what earlier rows recorded, so each row sees only its own dialogs.
    Dialogs::reset();
}

// Only a lock held by a live process, fresh or an hour old, or an empty file that is still new, is
// expected to stop the program. Every other leftover, and a missing folder, lets it run.
void TestInstanceLock::acquire_data() {
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("runs");

    QTest::newRow("free") << Before::Nothing << true;
    QTest::newRow("held by a running program") << Before::HeldByARunningProgram << false;
    QTest::newRow("held for an hour") << Before::HeldForAnHour << false;
    QTest::newRow("left by a dead program") << Before::LeftByADeadProgram << true;
    QTest::newRow("empty and old") << Before::EmptyAndOld << true;
    QTest::newRow("garbled and old") << Before::GarbledAndOld << true;
    QTest::newRow("empty and being written") << Before::EmptyAndNew << false;
    QTest::newRow("no root folder to lock") << Before::NoRootFolder << true;
}

void TestInstanceLock::acquire() {
    QFETCH(Before, before);
    QFETCH(bool, runs);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // For NoRootFolder the root is a subfolder that is never created, so no lock file can be made
    // there.
    const QString root = before == Before::NoRootFolder ? temp.filePath(QStringLiteral("gone")) : temp.path();
    const QString path = lockPath(root);

    // The running program is this process through a second lock object: the file then names a live
    // process that really holds it.
    QLockFile other(path);
    switch (before) {
    case Before::Nothing:
        break;
    case Before::HeldByARunningProgram:
        // tryLock(0) fails at once if the file is already taken, so a failure here means the
        // temporary folder was not fresh.
        QVERIFY(other.tryLock(0));
        break;
    case Before::HeldForAnHour:
        QVERIFY(other.tryLock(0));
        // The lock is held and also looks an hour old: the test expects a live holder's lock to
        // count regardless of its age.
        QVERIFY(backdate(path, 3600));
        break;
    case Before::LeftByADeadProgram: {
        const qint64 pid = deadProcessId();
        QVERIFY(pid > 0);
        // Laid out like the info QLockFile writes, a process id line followed by name lines,
        // naming the finished process.
        QVERIFY(writeFile(path, QByteArray::number(pid) + "\nolvex\n\n"));
        break;
    }
    case Before::EmptyAndOld:
        QVERIFY(writeFile(path, QByteArray()));
        QVERIFY(backdate(path, 60));
        break;
    case Before::GarbledAndOld:
        QVERIFY(writeFile(path, QByteArray("\xff\xfe not a process\n")));
        QVERIFY(backdate(path, 60));
        break;
    case Before::EmptyAndNew:
        QVERIFY(writeFile(path, QByteArray()));
        break;
    case Before::NoRootFolder:
        // The test fails if this warning is never printed.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[InstanceLock\\] Cannot create the lock file "));
        break;
    }
    // Snapshot used to prove that a refused acquire leaves the holder's file unchanged.
    const QByteArray lockBefore = readFile(path);

    {
        // Scoped so the lock is destroyed before the check below that the file is gone.
        InstanceLock lock(root);
        QCOMPARE(lock.acquire(), runs);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        if (runs) {
            QVERIFY(shown.isEmpty());
            if (before != Before::NoRootFolder)
                QCOMPARE(holder(path), QCoreApplication::applicationPid());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().kind, Dialogs::Kind::Warning);
            QCOMPARE(shown.first().title, QStringLiteral("Olvex Toolkit"));
            QCOMPARE(shown.first().text,
                     "Olvex Toolkit is already running from this folder:\n" + QDir::toNativeSeparators(root));
            // Compared with the snapshot: the refused attempt must not touch the file.
            QCOMPARE(readFile(path), lockBefore);
        }
    }
    // A program that ran lets go of the folder when it ends.
    if (runs)
        QVERIFY(!QFileInfo::exists(path));
}

void TestInstanceLock::secondProgramOnTheSameRootStops() {
    InstalledProgram installed;
    QVERIFY(installed.ready());
    QProcess* first = installed.start();
    QVERIFY2(first->waitForStarted(), qPrintable(first->errorString()));
    // Waits up to 60 s for the first copy to log that its rules loaded, or to exit early. The next
    // line then reports its standard error if it died.
    QTRY_VERIFY_WITH_TIMEOUT(installed.windowBuilt() || first->state() != QProcess::Running, 60000);
    QVERIFY2(first->state() == QProcess::Running, first->readAllStandardError().constData());
    const QByteArray firstLog = readFile(installed.log());

    // Once as started, once with the first program's lock untouched for an hour.
    for (const bool oldLock : {false, true}) {
        // On the second pass, making the held lock an hour old must still not let the second copy
        // take it over.
        if (oldLock)
            QVERIFY(backdate(lockPath(installed.root()), 3600));
        QProcess* second = installed.start();
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        // A refused copy ends normally with exit code 1, while the first copy keeps running and
        // stays named as the holder.
        QCOMPARE(second->exitCode(), 1);
        const QString told = QString::fromLocal8Bit(second->readAllStandardError());
        // The backslash-n here is the two characters backslash and n, as the newline in the dialog
        // text appears in the printed warning.
        QVERIFY2(told.contains(QStringLiteral("warning: Olvex Toolkit: Olvex Toolkit is already running from "
                                              "this folder:\\n") +
                               QDir::toNativeSeparators(installed.root())),
                 qPrintable(told));
        QVERIFY(readFile(installed.log()).startsWith(firstLog));
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(holder(lockPath(installed.root())), first->processId());
    }
}

void TestInstanceLock::programThatDiedDoesNotKeepTheRootFolder() {
    InstalledProgram installed;
    QVERIFY(installed.ready());
    QProcess* first = installed.start();
    QVERIFY2(first->waitForStarted(), qPrintable(first->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(installed.windowBuilt() || first->state() != QProcess::Running, 60000);
    QVERIFY2(first->state() == QProcess::Running, first->readAllStandardError().constData());

    // Killed outright, it leaves its lock file behind, naming a process that is gone.
    const qint64 firstPid = first->processId();
    // On Unix, kill sends SIGKILL, so the program gets no chance to remove its lock file; the file
    // still names firstPid.
    first->kill();
    QVERIFY(first->waitForFinished());
    QCOMPARE(holder(lockPath(installed.root())), firstPid);
    // Removed so that windowBuilt only sees lines written by the next copy.
    QVERIFY(QFile::remove(installed.log()));

    QProcess* next = installed.start();
    QVERIFY2(next->waitForStarted(), qPrintable(next->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(installed.windowBuilt() || next->state() != QProcess::Running, 60000);
    QVERIFY2(next->state() == QProcess::Running, next->readAllStandardError().constData());
    // The next copy took over the stale lock and rewrote it with its own id.
    QCOMPARE(holder(lockPath(installed.root())), next->processId());
}

QTEST_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
