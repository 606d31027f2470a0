#include "FaultyFileOps.h"
#include "RegFileBytes.h"
#include "tools/reg/RegTool.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString kHiveText = QStringLiteral(
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\*\\shell\\Foo]\r\n@=\"Open with "
    "&Foo\"\r\n\"Icon\"=\"C:\\\\Foo\\\\foo.exe,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\*\\shell\\Foo\\command]\r\n@=\"\\\"C:\\\\Foo\\\\foo.exe\\\" \\\"%1\\\"\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar]\r\n\"MUIVerb\"=\"Bar here\"\r\n"
    "\"Flags\"=dword:00000020\r\n\r\n");
const QString kFoo = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Foo");

const char* const kSuccess = "The operation completed successfully.";
const char* const kDiskFull = "ERROR: There is not enough space on the disk.";
const char* const kDenied = "ERROR: Access is denied.";

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList& args, const QString& hive, FileOps& ops) {
    QString input;
    Run run;
    QTextStream in(&input, QIODevice::ReadOnly);
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.code = runRegTool(args, in, out, err, hive, ops);
    return run;
}

// What the walks do: an export of Foo, or a change of the hive.
enum class Op { Export, Delete, Restore, ImportNew };

// A sandbox folder with the fixture hive, read whole (as a copied hive is) or known to the
// stand-in as its own sorted hive (read and rewritten in pieces). The export target lies in a
// folder of its own, so anything left there is visible.
// The walks make thousands of calls, each syncing its files: in memory when the machine offers it.
QString scratchRoot() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

class Fixture {
public:
    explicit Fixture(const QString& root = scratchRoot()) : m_dir(root + "/reg-faults-XXXXXX") {
        QDir(m_dir.path()).mkpath("sandbox");
        QDir(m_dir.path()).mkpath("out");
    }
    bool isValid() const { return m_dir.isValid(); }
    QString hive() const { return m_dir.filePath("sandbox/HKEY_CLASSES_ROOT.reg"); }
    QString target() const { return m_dir.filePath("out/foo.reg"); }
    QString importFile() const { return m_dir.filePath("import.reg"); }
    QStringList leftovers(const QString& folder) const {
        return QDir(m_dir.filePath(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The hive as the call finds it; returns its bytes.
    QByteArray reset(bool sorted, const QByteArray& hiveBytes = utf16le(kHiveText)) {
        QFile::remove(hive() + ".lock");
        QFile::remove(target());
        if (!writeAll(hive(), hiveBytes))
            return QByteArray();
        if (sorted) {
            // A change that changes nothing: the stand-in rewrites the hive and takes it as its own.
            writeAll(importFile(), "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\*]\n");
            if (runTool({"import", importFile()}, hive(), FileOps::system()).code != 0 ||
                !readAll(hive() + ".lock").startsWith("olvex sorted hive"))
                return QByteArray();
        }
        return readAll(hive());
    }

    QStringList prepare(Op op, bool sorted) {
        switch (op) {
        case Op::Export:
            return {"export", kFoo, target(), "/y"};
        case Op::Delete:
            return {"delete", kFoo, "/f"};
        case Op::Restore:
            writeAll(importFile(),
                     utf16le(kHiveText.left(kHiveText.indexOf("[HKEY_CLASSES_ROOT\\Directory"))));
            runTool({"delete", kFoo, "/f"}, hive(), FileOps::system());
            if (!sorted)
                QFile::remove(hive() + ".lock"); // read whole again, like a hive copied in
            return {"import", importFile()};
        case Op::ImportNew:
            writeAll(importFile(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\New\\Deep]\n@=\"x\"\n"
                                   "[-HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar]\n"
                                   "[HKEY_CLASSES_ROOT\\*\\shell\\Foo]\n\"Icon\"=-\n");
            return {"import", importFile()};
        }
        return {};
    }

private:
    QTemporaryDir m_dir;
};

const char* opName(Op op) {
    switch (op) {
    case Op::Export:
        return "export";
    case Op::Delete:
        return "delete";
    case Op::Restore:
        return "import of a deleted key";
    case Op::ImportNew:
        return "import of new keys and deletions";
    }
    return "";
}

// Checks one failed call: exit 1 with the expected text, no success message, and nothing changed:
// the hive as it was, the export target as it was (absent or an older file), no temporary file
// anywhere.
void verifyNothingChanged(const Fixture& box, const Run& run, const QByteArray& hiveBefore,
                          const QString& text, const QByteArray& targetBefore = QByteArray()) {
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(text), qPrintable(run.err));
    QVERIFY2(!run.out.contains(kSuccess), qPrintable(run.out));
    QCOMPARE(readAll(box.hive()), hiveBefore);
    QCOMPARE(QFile::exists(box.target()), !targetBefore.isEmpty());
    QCOMPARE(readAll(box.target()), targetBefore);
    QCOMPARE(box.leftovers("out"), targetBefore.isEmpty() ? QStringList() : QStringList{"foo.reg"});
    QStringList sandbox = box.leftovers("sandbox");
    sandbox.removeAll("HKEY_CLASSES_ROOT.reg.lock");
    QCOMPARE(sandbox, QStringList{"HKEY_CLASSES_ROOT.reg"});
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestRegFaults : public QObject {
    Q_OBJECT
private slots:
    void walksEveryByteBudget_data();
    void walksEveryByteBudget();
    void everyFailingCallIsReported_data();
    void everyFailingCallIsReported();
    void fullFileSystem();
};

void TestRegFaults::walksEveryByteBudget_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QByteArray>("oldTarget"); // an export file the export replaces
    for (const Op op : {Op::Export, Op::Delete, Op::Restore, Op::ImportNew})
        for (const bool sorted : {false, true})
            QTest::addRow("%s, %s hive", opName(op), sorted ? "own sorted" : "copied")
                << op << sorted << QByteArray();
    for (const bool sorted : {false, true})
        QTest::addRow("export over an older file, %s hive", sorted ? "own sorted" : "copied")
            << Op::Export << sorted << QByteArray("an older export that must survive a failed one");
}

// For every byte budget from 0 to the size of what the call writes, the call either completes or
// fails with exit 1, the system tool's text, and nothing changed.
void TestRegFaults::walksEveryByteBudget() {
    QFETCH(Op, op);
    QFETCH(bool, sorted);
    QFETCH(QByteArray, oldTarget);
    Fixture box;
    QVERIFY(box.isValid());

    // One call with room enough gives the result and its size.
    QVERIFY(!box.reset(sorted).isEmpty());
    QStringList args = box.prepare(op, sorted);
    FaultyFileOps measure;
    const Run full = runTool(args, box.hive(), measure);
    QCOMPARE(full.code, 0);
    const QByteArray result = readAll(op == Op::Export ? box.target() : box.hive());
    QVERIFY(!result.isEmpty());
    QVERIFY(measure.written >= result.size());

    for (qint64 budget = 0; budget <= measure.written; ++budget) {
        const QByteArray before = box.reset(sorted);
        QVERIFY(!before.isEmpty());
        args = box.prepare(op, sorted);
        if (!oldTarget.isEmpty())
            QVERIFY(writeAll(box.target(), oldTarget));
        const QByteArray hiveBefore = readAll(box.hive());
        FaultyFileOps ops;
        ops.budget = budget;
        const Run run = runTool(args, box.hive(), ops);
        if (budget >= measure.written) {
            QCOMPARE(run.code, 0);
            QCOMPARE(readAll(op == Op::Export ? box.target() : box.hive()), result);
            continue;
        }
        verifyNothingChanged(box, run, hiveBefore, kDiskFull, oldTarget);
        if (QTest::currentTestFailed()) {
            qWarning("with a budget of %lld bytes", budget);
            return;
        }
        // A failed write leaves nothing behind that a later call trips over.
        QCOMPARE(runTool(args, box.hive(), FileOps::system()).code, 0);
        QCOMPARE(readAll(op == Op::Export ? box.target() : box.hive()), result);
    }
}

void TestRegFaults::everyFailingCallIsReported_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");         // for export, then for a hive write
    QTest::addColumn<QByteArray>("oldTarget"); // an export file the export replaces
    const struct {
        int error;
        const char* name;
        QString exportText;
        QString hiveText;
    } errors[] = {
        {ENOSPC, "disk full", kDiskFull, kDiskFull},
        {EDQUOT, "quota", kDiskFull, kDiskFull},
        {EACCES, "access denied", kDenied, kDenied},
        {EROFS, "read-only", kDenied, kDenied},
        {EIO, "i/o error", "ERROR: Unable to write to the file.", "ERROR: Error accessing the registry."},
    };
    for (const bool sorted : {false, true}) {
        for (const auto& e : errors) {
            for (const Op op : {Op::Export, Op::Delete, Op::Restore, Op::ImportNew})
                QTest::addRow("%s, %s hive, %s", opName(op), sorted ? "own sorted" : "copied", e.name)
                    << op << sorted << e.error << (op == Op::Export ? e.exportText : e.hiveText)
                    << QByteArray();
            // A failed rename or close must not cost the user the export that was there.
            QTest::addRow("export over an older file, %s hive, %s", sorted ? "own sorted" : "copied", e.name)
                << Op::Export << sorted << e.error << e.exportText
                << QByteArray("an older export that must survive a failed one");
        }
    }
}

// Each call that writes (open, write, copy, sync, close, rename) failing in turn.
void TestRegFaults::everyFailingCallIsReported() {
    QFETCH(Op, op);
    QFETCH(bool, sorted);
    QFETCH(int, error);
    QFETCH(QString, text);
    QFETCH(QByteArray, oldTarget);
    Fixture box;
    QVERIFY(box.isValid());
    QVERIFY(!box.reset(sorted).isEmpty());
    FaultyFileOps count;
    QCOMPARE(runTool(box.prepare(op, sorted), box.hive(), count).code, 0);
    QVERIFY(count.calls >= 5);
    for (int call = 0; call < count.calls; ++call) {
        QVERIFY(!box.reset(sorted).isEmpty());
        const QStringList args = box.prepare(op, sorted);
        if (!oldTarget.isEmpty())
            QVERIFY(writeAll(box.target(), oldTarget));
        const QByteArray hiveBefore = readAll(box.hive());
        FaultyFileOps ops;
        ops.failCall = call;
        ops.failError = error;
        verifyNothingChanged(box, runTool(args, box.hive(), ops), hiveBefore, text, oldTarget);
        if (QTest::currentTestFailed()) {
            qWarning("when call %d of %d fails", call, count.calls);
            return;
        }
    }
}

// The same on a real file system that fills up: a small tmpfs, walked page by page.
void TestRegFaults::fullFileSystem() {
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root; the injected budgets above cover the same ground");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=256k,mode=0700") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1)").arg(qt_error_string(errno))));
    const auto unmount = qScopeGuard(
        [&mountPoint] { ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH); });

    // A hive of about 40 KB, so that its rewrite spans several pages.
    QString text = kHiveText;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("[HKEY_CLASSES_ROOT\\*\\shell\\Foo\\Sub%1]\r\n@=\"%2\"\r\n\r\n")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(QString(100, QLatin1Char('a' + i % 26)));
    const QByteArray original = utf16le(text);
    const QString filler = mountPoint.filePath("filler");
    struct statvfs fs {};
    const auto freeBytes = [&mountPoint, &fs] {
        ::statvfs(QFile::encodeName(mountPoint.path()).constData(), &fs);
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    };
    freeBytes();
    const qint64 page = qint64(fs.f_frsize); // the file system's unit, whatever the machine's page size

    for (const Op op : {Op::Export, Op::Delete, Op::ImportNew}) {
        for (const bool sorted : {false, true}) {
            int failed = 0;
            bool done = false;
            for (qint64 pages = 0; !done && pages < 64; ++pages) {
                QFile::remove(filler);
                Fixture box(mountPoint.path());
                QVERIFY(box.isValid());
                const QByteArray before = box.reset(sorted, original);
                QVERIFY(!before.isEmpty());
                const QStringList args = box.prepare(op, sorted);
                // Leave exactly `pages` pages free.
                const qint64 fill = freeBytes() - pages * page;
                QVERIFY(fill >= 0);
                QVERIFY(writeAll(filler, QByteArray(int(fill), 'x')));
                QCOMPARE(freeBytes(), pages * page);
                const Run run = runTool(args, box.hive(), FileOps::system());
                if (run.code == 0) {
                    done = true;
                    QVERIFY(op == Op::Export ? readAll(box.target()).size() > 1000
                                             : readAll(box.hive()) != before);
                } else {
                    ++failed;
                    verifyNothingChanged(box, run, before, kDiskFull);
                    if (QTest::currentTestFailed()) {
                        qWarning("%s, %s hive, %lld pages free", opName(op), sorted ? "sorted" : "copied",
                                 pages);
                        return;
                    }
                }
            }
            QVERIFY2(done, "the call never completed");
            QVERIFY2(failed > 0, "the walk never hit a full disk");
        }
    }
}

QTEST_GUILESS_MAIN(TestRegFaults)
#include "tst_reg_faults.moc"
