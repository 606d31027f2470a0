#include "platform/ToolLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>

// Built without an application object of its own, so the locator is also seen before one exists.
class TestToolLocator : public QObject {
    Q_OBJECT

private slots:
    void answersAPathBesideTheExecutable_data();
    void answersAPathBesideTheExecutable();
};

void TestToolLocator::answersAPathBesideTheExecutable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withApplication");
    for (const char* name : {"shutdown", "reg"}) {
        QTest::addRow("%s, application object", name) << QString::fromLatin1(name) << true;
        QTest::addRow("%s, no application object yet", name) << QString::fromLatin1(name) << false;
    }
}

void TestToolLocator::answersAPathBesideTheExecutable() {
    QFETCH(QString, name);
    QFETCH(bool, withApplication);

    int argc = 1;
    char program[] = "test_toollocator";
    char* argv[] = {program, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (withApplication)
        app = std::make_unique<QCoreApplication>(argc, argv);

    const QFileInfo tool(platformToolProgram(name));
    // A bare name would let the program search find the host's own tool.
    QVERIFY2(tool.isAbsolute(), qPrintable(tool.filePath()));
    QCOMPARE(tool.fileName(), name);
    // The folder is the one this very test executable was started from.
    QVERIFY2(QFileInfo::exists(QDir(tool.path()).filePath(QStringLiteral("test_toollocator"))),
             qPrintable(tool.path()));
}

QTEST_APPLESS_MAIN(TestToolLocator)
#include "tst_toollocator.moc"
