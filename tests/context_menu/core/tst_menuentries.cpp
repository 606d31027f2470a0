/*
 * Checks MenuEntries, which keeps two maps from an entry name to its registry key paths: one for
 * active entries and one for disabled ones. The tests fill both maps directly through
 * activeItems() and disabledItems(). They fix how counts, listedNames and keyCount combine the two
 * maps. They also fix how the three move calls shift a name's keys to the other side when that
 * side already holds keys for the name.
 */
#include "context_menu/core/MenuEntries.h"

#include <QTest>

class TestMenuEntries : public QObject {
    Q_OBJECT

private slots:
    void countsAnEntryInBothListsAsActive();
    void listedNamesIgnoreLetterCase();
    void keyCountIsDistinctAcrossBothLists();
    void moves_data();
    void moves();
};

namespace {
const QString A = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\a");
const QString B = QStringLiteral("HKEY_CLASSES_ROOT\\Directory\\shell\\b");
const QString C = QStringLiteral("HKEY_CLASSES_ROOT\\Folder\\shell\\c");
} // namespace

void TestMenuEntries::countsAnEntryInBothListsAsActive() {
    MenuEntries entries;
    QCOMPARE(entries.counts().total, 0);
    for (const char* name : {"a", "b", "c", "d", "e"})
        entries.activeItems()[QString::fromLatin1(name)] << A;
    for (const char* name : {"e", "x", "y"})
        entries.disabledItems()[QString::fromLatin1(name)] << B;
    // Total counts distinct names over both maps: a to e plus x and y make 7. Because e is in
    // both, it counts only as active, which leaves x and y as the 2 disabled.
    const MenuEntries::Counts counts = entries.counts();
    QCOMPARE(counts.total, 7);
    QCOMPARE(counts.active, 5);
    QCOMPARE(counts.disabled, 2);
    QVERIFY(entries.isActive(QStringLiteral("e")));
    QVERIFY(!entries.isDisabledOnly(QStringLiteral("e")));
    QVERIFY(entries.isDisabledOnly(QStringLiteral("x")));
}

void TestMenuEntries::listedNamesIgnoreLetterCase() {
    MenuEntries entries;
    entries.activeItems()[QStringLiteral("gamma")] << A;
    entries.disabledItems()[QStringLiteral("beta")] << B;
    entries.activeItems()[QStringLiteral("Alpha")] << C;
    entries.disabledItems()[QStringLiteral("Alpha")] << C;
    // Each name appears once even when it is in both maps, and the order ignores case, so Alpha
    // comes before beta.
    QCOMPARE(entries.listedNames(), (QStringList{"Alpha", "beta", "gamma"}));
}

void TestMenuEntries::keyCountIsDistinctAcrossBothLists() {
    MenuEntries entries;
    entries.activeItems()[QStringLiteral("Open")] << A << B << A;
    entries.disabledItems()[QStringLiteral("Open")] << B << C;
    // Open has A, B, A active and B, C disabled; a key repeated within or across the maps counts
    // once, giving 3.
    QCOMPARE(entries.keyCount(QStringLiteral("Open")), 3);
    QCOMPARE(entries.keyCount(QStringLiteral("missing")), 0);
}

// What each list holds after a move, for a name already present on the receiving side.
void TestMenuEntries::moves_data() {
    QTest::addColumn<int>("move"); // 0 moveToDisabled, 1 moveToActive, 2 restoreToActive
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QStringList>("disabled");
    // A name switched off while earlier keys of it are already archived keeps those keys too.
    QTest::newRow("switch off joins archived keys") << 0 << QStringList() << QStringList{C, A};
    QTest::newRow("switch on joins active keys") << 1 << QStringList{A, C} << QStringList();
    QTest::newRow("restore replaces active keys") << 2 << QStringList{C} << QStringList();
}

void TestMenuEntries::moves() {
    QFETCH(int, move);
    QFETCH(QStringList, active);
    QFETCH(QStringList, disabled);
    const QString name = QStringLiteral("Open");
    MenuEntries entries;
    // Open starts with key A active and key C disabled, so every move meets a name already present
    // on both sides.
    entries.activeItems()[name] << A;
    entries.disabledItems()[name] << C;
    if (move == 0)
        entries.moveToDisabled(name);
    else if (move == 1)
        entries.moveToActive(name);
    else
        entries.restoreToActive(name);
    QCOMPARE(entries.activeItems().value(name), active);
    QCOMPARE(entries.disabledItems().value(name), disabled);
    // A side left without keys must drop the name entirely rather than keep it with an empty list.
    QCOMPARE(entries.activeItems().contains(name), !active.isEmpty());
    QCOMPARE(entries.disabledItems().contains(name), !disabled.isEmpty());
}

QTEST_GUILESS_MAIN(TestMenuEntries)
#include "tst_menuentries.moc"
