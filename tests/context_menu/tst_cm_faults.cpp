/*
 * Drives a FakeReg that delegates to realRegTool() and fails the calls each data row plans. Every
 * row runs the same sequence: disable three picked entries, enable the second, then Restore All.
 * After each step nothingLost must hold. Once the planned faults are spent, one more Restore All
 * runs if anything is still disabled; then storage must be empty and the hive equal to the
 * original.
 */
#include "HiveSupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The real stand-in behind a fake that fails chosen calls: whatever fails, every key of the original
// hive stays either in the hive or in a complete archive pair, and a later clean Restore All brings
// the hive back to what it was.
class TestFaultInjection : public QObject {
    Q_OBJECT

private slots:
    void nothingIsLost_data();
    void nothingIsLost();
};

namespace {
using A = ContextMenuTestAccess;

void click(ContextMenuWidget& page, const QString& name) {
    QPushButton* button = A::findButtonByName(page, name);
    QVERIFY2(button, qPrintable(name));
    button->click();
    QCoreApplication::processEvents();
}

void restoreAll(ContextMenuWidget& page) {
    A::restoreAll(page);
    // Returns once the restore timer is no longer active, waiting up to twenty seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!A::restoreTimer(page)->isActive(), 20000);
}

// Three entries whose keys do not overlap: the first with two keys, then two with one key.
QStringList pick(const ItemKeyMap& active) {
    QStringList names, taken;
    // Each pass takes the first unused entry with the wanted key count, in map order. Fewer than
    // three names come back if no fitting entry is found.
    for (int keysWanted : {2, 1, 1}) {
        for (auto it = active.cbegin(); it != active.cend(); ++it) {
            QStringList keys = it.value();
            keys.removeDuplicates();
            if (keys.size() != keysWanted || names.contains(it.key()))
                continue;
            bool overlaps = false;
            // Overlap here is a plain case-insensitive prefix without a trailing backslash, so
            // HKCR\*\shell\a also blocks HKCR\*\shell\ab. This is stricter than the end-to-end
            // test's check.
            for (const QString& key : keys)
                for (const QString& other : taken)
                    overlaps = overlaps || key.startsWith(other, Qt::CaseInsensitive) ||
                               other.startsWith(key, Qt::CaseInsensitive);
            if (overlaps)
                continue;
            names << it.key();
            taken << keys;
            break;
        }
    }
    return names;
}
} // namespace

void TestFaultInjection::nothingIsLost_data() {
    QTest::addColumn<QStringList>("plan"); // "<operation> <n-th call> <action>"
    QTest::newRow("no fault") << QStringList();
    QTest::newRow("first export fails") << QStringList{"export 1 1"};
    // The first picked entry has two keys and is clicked first, so export call 2 is that entry's
    // second key.
    QTest::newRow("second export fails") << QStringList{"export 2 5"};
    QTest::newRow("export writes no file") << QStringList{"export 2 nofile"};
    QTest::newRow("export reaches beyond its key") << QStringList{"export 1 outside", "export 3 outside"};
    QTest::newRow("first delete fails") << QStringList{"delete 1 1"};
    QTest::newRow("delete crashes") << QStringList{"delete 3 -1"};
    QTest::newRow("enable import fails") << QStringList{"import 1 1"};
    // Calls are counted per operation across the whole run. Import 1 is the single re-enable, so
    // imports 2 and 3 fall inside Restore All.
    QTest::newRow("Restore All import fails") << QStringList{"import 2 1", "import 3 1"};
    QTest::newRow("one of each") << QStringList{"export 2 1", "delete 2 1", "import 1 1", "import 3 1"};
}

void TestFaultInjection::nothingIsLost() {
    QFETCH(QStringList, plan);

    TestRoot root;
    root.makeStorage();
    QVERIFY(QFile::copy(QStringLiteral(OLVEX_SOURCE_DIR "/data/rule.json"), root.filePath("rule.json")));
    SandboxCopy sandbox;
    FakeReg reg;
    reg.delegateTo(realRegTool());
    // Every plan line must have three space-separated fields: operation, call number and action.
    for (const QString& line : plan) {
        const QStringList f = line.split(' ');
        reg.plan(f[0], f[1].toInt(), f[2]);
    }
    regfile::KeyTree original;
    // Loaded before the page is built, so it holds the hive as it was before any planned call ran.
    QVERIFY(loadHive(sandbox.hivePath(), &original));

    auto page = makePage(sandbox.reader(), {true, reg.program()});
    A::findDisabledFolder(*page);
    A::refreshList(*page);
    const QStringList names = pick(A::active(*page));
    QCOMPARE(names.size(), 3);

    QString missing;
    for (const QString& name : names)
        click(*page, name);
    QVERIFY2(nothingLost(original, sandbox.hivePath(), root.storage(), &missing), qPrintable(missing));

    A::refreshList(*page);
    // Re-enabling one entry issues the run's first import call.
    click(*page, names[1]);
    QVERIFY2(nothingLost(original, sandbox.hivePath(), root.storage(), &missing), qPrintable(missing));

    A::refreshList(*page);
    restoreAll(*page);
    QVERIFY2(nothingLost(original, sandbox.hivePath(), root.storage(), &missing), qPrintable(missing));

    // The planned faults are spent: one more run puts everything back.
    A::refreshList(*page);
    // Runs again only when something is still disabled; in the "no fault" row the previous run
    // already restored everything.
    if (!A::disabled(*page).isEmpty())
        restoreAll(*page);
    QVERIFY2(filesIn(root.storage()).isEmpty(), qPrintable(filesIn(root.storage()).join(' ')));
    regfile::KeyTree hive;
    QVERIFY(loadHive(sandbox.hivePath(), &hive));
    QString difference;
    QVERIFY2(sameIgnoringOrder(original.top(), hive.top(), &difference), qPrintable(difference));
}

QTEST_MAIN(TestFaultInjection)
#include "tst_cm_faults.moc"
