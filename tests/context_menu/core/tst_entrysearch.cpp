/*
 * Tests EntrySearch matching: text that is empty or only blanks leaves the search inactive and
 * matches every entry. Otherwise the trimmed text must appear, in any case, inside the name or
 * inside a single key path, so reordered words or text spanning name and key do not match.
 */
#include "context_menu/core/EntrySearch.h"

#include <QTest>

class TestEntrySearch : public QObject {
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
};

void TestEntrySearch::matches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("keyPaths");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("expected");

    // Only the second path contains "Background", so that row proves every key path is searched.
    const QStringList keys{QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\LoomCode"),
                           QStringLiteral("HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\LoomCode")};
    const QString name = QStringLiteral("Open with Loom Code");
    QTest::newRow("name part") << "loom" << name << keys << true << true;
    QTest::newRow("name in other case") << "OPEN WITH" << name << keys << true << true;
    QTest::newRow("whole name") << name << name << keys << true << true;
    QTest::newRow("second key path only") << "background" << name << keys << true << true;
    QTest::newRow("key path with backslashes") << "*\\SHELL" << name << keys << true << true;
    QTest::newRow("blanks around the text") << "  code  " << name << keys << true << true;
    QTest::newRow("no match") << "archiver" << name << keys << true << false;
    QTest::newRow("words out of order") << "code loom" << name << keys << true << false;
    QTest::newRow("across name and key") << "Code HKEY" << name << keys << true << false;
    // "shell" appears only in key paths, so an entry with none has nothing to match.
    QTest::newRow("entry without keys") << "shell" << name << QStringList() << true << false;
    QTest::newRow("cleared") << "" << name << keys << false << true;
    QTest::newRow("blanks only") << "   " << name << keys << false << true;
}

void TestEntrySearch::matches() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QStringList, keyPaths);
    QFETCH(bool, active);
    QFETCH(bool, expected);
    const EntrySearch search(text);
    QCOMPARE(search.isActive(), active);
    QCOMPARE(search.matches(name, keyPaths), expected);
}

QTEST_GUILESS_MAIN(TestEntrySearch)
#include "tst_entrysearch.moc"
