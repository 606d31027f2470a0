#include "platform/RegistryReader.h"
#include "platform/registry_key_win.h"

#include <QTest>
#include <QUuid>

// The native registry reader only reads. It runs elevated on Windows (and as an administrator under
// Wine), where the settings object it uses would create the key it is asked to open.
class TestRegistryReaderWin : public QObject {
    Q_OBJECT

private slots:
    void missingKeyGivesAnEmptyViewAndStaysMissing_data();
    void missingKeyGivesAnEmptyViewAndStaysMissing();
};

void TestRegistryReaderWin::missingKeyGivesAnEmptyViewAndStaysMissing_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("child"); // a group entered below the opened key
    // A name no registry holds, fresh for each run.
    const QString missing =
        QStringLiteral("OlvexMissing-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTest::newRow("top level") << QStringLiteral("HKEY_CLASSES_ROOT\\") + missing << QString();
    QTest::newRow("below a key every system has")
        << QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\") + missing << QString();
    QTest::newRow("nested, with a group entered")
        << QStringLiteral("HKEY_CLASSES_ROOT\\") + missing + QStringLiteral("\\shell")
        << QStringLiteral("open");
}

void TestRegistryReaderWin::missingKeyGivesAnEmptyViewAndStaysMissing() {
    QFETCH(QString, parent);
    QFETCH(QString, child);
    QVERIFY(!win32RegistryKeyExists(parent.toStdWString()));
    {
        const std::unique_ptr<RegistryKeyView> view = createSystemRegistryReader()->open(parent);
        QVERIFY(view->childGroups().isEmpty());
        QVERIFY(view->value(QStringLiteral(".")).isEmpty());
        if (!child.isEmpty()) {
            view->beginGroup(child);
            QVERIFY(view->childGroups().isEmpty());
            QVERIFY(view->value(QStringLiteral("MUIVerb")).isEmpty());
            view->endGroup();
        }
    }
    QVERIFY2(!win32RegistryKeyExists(parent.toStdWString()), qPrintable(parent + " was created"));
    const QString topLevel = parent.section(QLatin1Char('\\'), 0, 1);
    if (topLevel != parent)
        QVERIFY(topLevel == QStringLiteral("HKEY_CLASSES_ROOT\\*") ||
                !win32RegistryKeyExists(topLevel.toStdWString()));
}

QTEST_GUILESS_MAIN(TestRegistryReaderWin)
#include "tst_registry_reader_win.moc"
