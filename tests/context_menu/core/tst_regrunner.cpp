/*
 * Checks ProcessRegRunner, which runs a reg tool program with an operation and its paths as
 * arguments. FakeReg records each call and can be told to fail. One test fixes the argument list
 * each operation produces; the other checks that a failure returns false and logs exactly one
 * warning carrying the exit code.
 */
#include "CmTestSupport.h"
#include "context_menu/core/RegRunner.h"

#include <QDir>
#include <QTest>

class TestRegRunner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void argumentLists_data();
    void argumentLists();
    void failureIsLoggedWithExitCode_data();
    void failureIsLoggedWithExitCode();

private:
    std::unique_ptr<TestRoot> m_root;
};

void TestRegRunner::init() {
    m_root = std::make_unique<TestRoot>();
}

void TestRegRunner::argumentLists_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QStringList>("expected");

    const QString key = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Foo bar");
    const QString file = QStringLiteral("C:/store/HKEY_CLASSES_ROOT_STAR_shell_Foo bar.reg");
    const QString nativeFile = QDir::toNativeSeparators(file);
    // export gets the file in native separators plus /y, delete gets /f, and import gets only the
    // native file.
    QTest::newRow("export") << QStringLiteral("export") << key << file
                            << QStringList{QStringLiteral("export"), key, nativeFile, QStringLiteral("/y")};
    QTest::newRow("delete") << QStringLiteral("delete") << key << QString()
                            << QStringList{QStringLiteral("delete"), key, QStringLiteral("/f")};
    QTest::newRow("import") << QStringLiteral("import") << file << QString()
                            << QStringList{QStringLiteral("import"), nativeFile};
    // Switches are chosen by a case-sensitive match on the operation, so Delete gets none.
    QTest::newRow("capitalised operation gets no switch")
        << QStringLiteral("Delete") << key << QString() << QStringList{QStringLiteral("Delete"), key};
}

void TestRegRunner::argumentLists() {
    QFETCH(QString, operation);
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    QFETCH(QStringList, expected);

    FakeReg reg;
    ProcessRegRunner runner(reg.program());
    // The fake's export writes a file; keep it inside the test's folder.
    const QString target = secondary.isEmpty() ? secondary : m_root->filePath(QStringLiteral("out.reg"));
    if (!secondary.isEmpty())
        expected[2] = QDir::toNativeSeparators(target);
    QVERIFY(runner.runRegCommand(operation, primary, target));
    // The fake must have been called exactly once, with exactly this list.
    QCOMPARE(reg.calls(), QList<QStringList>{expected});
}

void TestRegRunner::failureIsLoggedWithExitCode_data() {
    QTest::addColumn<QString>("program"); // empty = the fake, failing with exit code 5
    QTest::addColumn<int>("exitCode");
    QTest::newRow("tool fails") << QString() << 5;
    // A program that cannot be started is logged with exit code -2.
    QTest::newRow("tool missing") << QStringLiteral("/nonexistent/folder/reg") << -2;
}

void TestRegRunner::failureIsLoggedWithExitCode() {
    QFETCH(QString, program);
    QFETCH(int, exitCode);

    FakeReg reg;
    reg.plan(QStringLiteral("import"), 1, QString::number(exitCode));
    ProcessRegRunner runner(program.isEmpty() ? reg.program() : program);
    LogCapture log;
    // The log shows the path as the caller passed it, before any separator conversion.
    const QString file = QStringLiteral("C:/store/a b.reg");
    QVERIFY(!runner.runRegCommand(QStringLiteral("import"), file, QString()));
    // Exactly one warning is expected, with the operation and path each quoted.
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().first().first, QtWarningMsg);
    QCOMPARE(log.lines().first().second,
             QStringLiteral("[RegError] Command failed: \"import\" \"C:/store/a b.reg\" ExitCode: %1")
                 .arg(exitCode));
}

QTEST_GUILESS_MAIN(TestRegRunner)
#include "tst_regrunner.moc"
