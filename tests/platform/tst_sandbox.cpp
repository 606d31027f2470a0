#include "platform/Sandbox.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray committedSeed() {
    return readAll(QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/HKEY_CLASSES_ROOT.reg"));
}

} // namespace

class TestSandbox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void seedsOnFirstStartAndTellsChildren_data();
    void seedsOnFirstStartAndTellsChildren();
    void neverOverwritesAnExistingHive();
    void honoursAFolderSetBeforeStart();
    void fullDiskWhileSeeding();

private:
    QByteArray m_savedVariable;
    bool m_hadVariable = false;
    QString m_savedCurrent;
};

void TestSandbox::initTestCase() {
    m_hadVariable = qEnvironmentVariableIsSet(sandbox::kEnvironmentVariable);
    m_savedVariable = qgetenv(sandbox::kEnvironmentVariable);
    m_savedCurrent = QDir::currentPath();
    QVERIFY(committedSeed().startsWith("Windows Registry Editor Version 5.00"));
}

void TestSandbox::init() {
    qunsetenv(sandbox::kEnvironmentVariable);
}

void TestSandbox::cleanup() {
    QDir::setCurrent(m_savedCurrent);
    if (m_hadVariable)
        qputenv(sandbox::kEnvironmentVariable, m_savedVariable);
    else
        qunsetenv(sandbox::kEnvironmentVariable);
}

void TestSandbox::seedsOnFirstStartAndTellsChildren_data() {
    QTest::addColumn<bool>("relativeRoot");
    QTest::newRow("absolute root") << false;
    QTest::newRow("relative root") << true;
}

void TestSandbox::seedsOnFirstStartAndTellsChildren() {
    QFETCH(bool, relativeRoot);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = QDir(temp.path()).filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir::setCurrent(temp.path()));

    sandbox::prepare(relativeRoot ? QStringLiteral("root") : root);

    const QString expected = QDir(QDir(root).canonicalPath()).filePath(QStringLiteral("sandbox"));
    QCOMPARE(QDir(sandbox::folder()).canonicalPath(), expected);
    QVERIFY2(QDir::isAbsolutePath(sandbox::folder()), qPrintable(sandbox::folder()));
    QCOMPARE(sandbox::hivePath(), QDir(sandbox::folder()).filePath(QStringLiteral("HKEY_CLASSES_ROOT.reg")));
    // The embedded seed is exactly the committed one.
    QCOMPARE(readAll(sandbox::hivePath()), committedSeed());

    // A child started from another folder finds the same sandbox.
    QProcess child;
    child.setWorkingDirectory(QDir::rootPath());
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf %s \"$OLVEX_SANDBOX\"")});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()), sandbox::folder());
}

void TestSandbox::neverOverwritesAnExistingHive() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString hive = QDir(root.path()).filePath(QStringLiteral("sandbox/HKEY_CLASSES_ROOT.reg"));

    // A hive the user already has, before the program ever ran.
    QVERIFY(QDir().mkpath(QFileInfo(hive).path()));
    QVERIFY(writeAll(hive, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\mine]\r\n\r\n"));
    const QByteArray userHive = readAll(hive);
    sandbox::prepare(root.path());
    QCOMPARE(readAll(hive), userHive);

    // A hive changed after seeding survives the next start.
    QVERIFY(QFile::remove(hive));
    qunsetenv(sandbox::kEnvironmentVariable);
    sandbox::prepare(root.path());
    QCOMPARE(readAll(hive), committedSeed());
    QVERIFY(writeAll(hive, "changed by the stand-ins"));
    qunsetenv(sandbox::kEnvironmentVariable);
    sandbox::prepare(root.path());
    QCOMPARE(readAll(hive), QByteArray("changed by the stand-ins"));
}

void TestSandbox::honoursAFolderSetBeforeStart() {
    QTemporaryDir root, elsewhere;
    QVERIFY(root.isValid() && elsewhere.isValid());
    const QString preset = QDir(elsewhere.path()).filePath(QStringLiteral("my sandbox"));
    qputenv(sandbox::kEnvironmentVariable, QFile::encodeName(preset));

    sandbox::prepare(root.path());

    QCOMPARE(sandbox::folder(), preset);
    QCOMPARE(readAll(QDir(preset).filePath(QStringLiteral("HKEY_CLASSES_ROOT.reg"))), committedSeed());
    QVERIFY(!QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("sandbox"))));
}

// A disk that fills up while the seed is written: no short hive is left to pass for a seeded one
// (the next start would take it as the user's and never seed again). Where the write stops inside
// the file does not matter to that, so the walk takes every page, and each byte at the start and
// at the end.
void TestSandbox::fullDiskWhileSeeding() {
    const qint64 size = committedSeed().size();
    QList<qint64> budgets;
    for (qint64 budget = 0; budget < size; budget += budget < 8 || budget > size - 8 ? 1 : 4096)
        budgets << budget;
    for (qint64 budget : budgets) {
        const QString row = QStringLiteral("budget %1").arg(budget);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        qunsetenv(sandbox::kEnvironmentVariable);
        {
            const FileSizeLimit limit(static_cast<rlim_t>(budget));
            QVERIFY(limit.ok());
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^\\[Sandbox\\] Failed to seed the sandbox hive at"));
            sandbox::prepare(root.path());
        }
        QVERIFY2(QDir(sandbox::folder()).entryList(QDir::Files | QDir::Hidden).isEmpty(), qPrintable(row));
        // With room again, the next start seeds it whole.
        qunsetenv(sandbox::kEnvironmentVariable);
        sandbox::prepare(root.path());
        QVERIFY2(readAll(sandbox::hivePath()) == committedSeed(), qPrintable(row));
    }
}

QTEST_GUILESS_MAIN(TestSandbox)
#include "tst_sandbox.moc"
