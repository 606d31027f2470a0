/*
 * Tests ArchiveStore, which keeps disabled menu entries as pairs in a storage folder: a .reg
 * export and a .txt info file with the same base name. init gives every test a fresh TestRoot.
 * Each test writes pairs into that root's storage and runs one ArchiveStore operation against a
 * MapRegistry and a reg runner. The runner uses either a program path that does not exist or a
 * FakeReg, whose recorded calls are then compared. Results are checked through the map the scan
 * fills, the tool calls made, the log and the files left in storage.
 */
#include "CmTestSupport.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/MenuScanner.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/RegRunner.h"
#include "context_menu/core/RuleSet.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestArchiveStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sanitizeFileName_data();
    void sanitizeFileName();
    void scanDisabledFolder();
    void recoveryImportsSystemEntries_data();
    void recoveryImportsSystemEntries();
    void pairsOfLiveKeysAreRemoved();

private:
    std::unique_ptr<TestRoot> m_root;
};

namespace {
const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
}

// Runs before every test function and every data row, so each starts with an empty storage folder.
void TestArchiveStore::init() {
    m_root = std::make_unique<TestRoot>();
}

void TestArchiveStore::sanitizeFileName_data() {
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("baseName");
    // "*" becomes "STAR", and each backslash becomes an underscore.
    QTest::newRow("star") << R + QStringLiteral("*\\shell\\Foo")
                          << QStringLiteral("HKEY_CLASSES_ROOT_STAR_shell_Foo");
    QTest::newRow("class id keeps braces")
        << R + QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\{A-1}")
        << QStringLiteral("HKEY_CLASSES_ROOT_Directory_Background_shellex_ContextMenuHandlers_{A-1}");
    // The characters : ? " < > | are dropped rather than replaced.
    QTest::newRow("forbidden characters removed")
        << R + QStringLiteral("a:b?c\"d<e>f|g") << QStringLiteral("HKEY_CLASSES_ROOT_abcdefg");
    QTest::newRow("slash like backslash")
        << QStringLiteral("HKEY_CLASSES_ROOT/x/y") << QStringLiteral("HKEY_CLASSES_ROOT_x_y");
    QTest::newRow("dots, blanks and case stay")
        << R + QStringLiteral(".TXT\\shell\\ Open ") << QStringLiteral("HKEY_CLASSES_ROOT_.TXT_shell_ Open ");
}

void TestArchiveStore::sanitizeFileName() {
    QFETCH(QString, keyPath);
    QFETCH(QString, baseName);
    QCOMPARE(ArchiveStore::sanitizeFileName(keyPath), baseName);
}

void TestArchiveStore::scanDisabledFolder() {
    m_root->writeRules(R"({"name_cleaning": {"remove_regex": "&"}})");
    auto reg = std::make_shared<MapRegistry>();
    const QString id = QStringLiteral("{23170F69-40C1-278A-1000-000100020000}");
    reg->setValue(R + QStringLiteral("CLSID\\") + id, QStringLiteral("."),
                  QStringLiteral("Archiver &Extension"));
    // The info file holds the key on its first line and the display name on its second, trimmed to
    // "Name A". Lines after the second are ignored.
    m_root->writePair(QStringLiteral("a"), R + QStringLiteral("*\\shell\\a\n  Name A  \nignored line"), "x");
    // There is no name line, so the expected "Archiver Extension" comes from the class id's
    // default value in the registry, with remove_regex "&" applied.
    m_root->writePair(QStringLiteral("b"), R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + id, "x");
    // Empty content writes no export file, yet the entry is still listed. With no name line, its
    // name comes from the key's last part, "Fo&o", cleaned to "Foo".
    m_root->writePair(QStringLiteral("c"), R + QStringLiteral("Directory\\shell\\Fo&o"), QByteArray());
    m_root->writePair(QStringLiteral("d"), R + QStringLiteral("*\\shell\\d\nShared"), "x");
    // e and f carry the same key, and the expected list holds it twice, so duplicates are kept and
    // not merged.
    m_root->writePair(QStringLiteral("e"), R + QStringLiteral("Folder\\shell\\e\nShared"), "x");
    m_root->writePair(QStringLiteral("f"), R + QStringLiteral("Folder\\shell\\e\nShared"), "x");
    // A blank key path is left out of the result.
    m_root->writePair(QStringLiteral("empty"), QStringLiteral("   \nNo key"), "x");
    // This info file exceeds a mebibyte (1048576 padding blanks) and is absent from the expected
    // map, so such a file is not listed.
    m_root->writePair(QStringLiteral("big"),
                      R + QStringLiteral("*\\shell\\big\nBig") + QString(1048576, QLatin1Char(' ')), "x");
    // An export with no info file beside it is not a pair and is not listed.
    QFile orphan(m_root->storage() + QStringLiteral("/orphan.reg"));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.write(exportText(R + QStringLiteral("*\\shell\\orphan")));
    orphan.close();

    const NameFilter filter(RuleSet::load(m_root->ruleJsonPath()));
    ProcessRegRunner runner(QStringLiteral("/nonexistent/reg"));
    ItemKeyMap map;
    map[QStringLiteral("Name A")] << QStringLiteral("kept"); // the scan adds, it does not clear
    ArchiveStore(m_root->storage(), runner, *reg).scanDisabledFolder(map, MenuScanner(*reg, filter), filter);
    // Both sides are sorted, so the comparison ignores the order of keys under each name.
    for (QStringList& keys : map)
        keys.sort();

    ItemKeyMap expected;
    expected[QStringLiteral("Name A")] << R + QStringLiteral("*\\shell\\a") << QStringLiteral("kept");
    expected[QStringLiteral("Archiver Extension")]
        << R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + id;
    expected[QStringLiteral("Foo")] << R + QStringLiteral("Directory\\shell\\Fo&o");
    expected[QStringLiteral("Shared")] << R + QStringLiteral("*\\shell\\d")
                                       << R + QStringLiteral("Folder\\shell\\e")
                                       << R + QStringLiteral("Folder\\shell\\e");
    for (QStringList& keys : expected)
        keys.sort();
    QCOMPARE(map, expected);
}

void TestArchiveStore::recoveryImportsSystemEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("regContent"); // empty = no export file
    QTest::addColumn<int>("importExit");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("pairRemoved");
    QTest::addColumn<bool>("recovering");

    const QString key = R + QStringLiteral("*\\shell\\thing");
    const QByteArray own = exportText(key);
    const QByteArray planted = exportText(R + QStringLiteral("Unrelated\\shell\\planted"));
    // A name of the form "@file,-n", an empty name, a braced id or an extension-like ".zip" marks
    // an accidental disable. The last row's ordinary name does not.
    QTest::newRow("system entry") << QStringLiteral("@shell32.dll,-1") << own << 0 << true << true << true;
    QTest::newRow("no display name") << QString() << own << 0 << true << true << true;
    // The import is still attempted, but it fails with exit code 1, so the pair is kept.
    QTest::newRow("import fails") << QStringLiteral("{ABC}") << own << 1 << true << false << true;
    // There is nothing to import, but the lone info file is still removed.
    QTest::newRow("no export file") << QStringLiteral(".zip") << QByteArray() << 0 << false << true << true;
    // An export whose key is not the info file's key is never imported, and its pair stays, even
    // though the entry is logged as recovering.
    QTest::newRow("export reaches beyond its key")
        << QStringLiteral("@x.dll,-2") << planted << 0 << false << false << true;
    QTest::newRow("ordinary entry stays")
        << QStringLiteral("Open with Editor") << own << 0 << false << false << false;
}

void TestArchiveStore::recoveryImportsSystemEntries() {
    QFETCH(QString, name);
    QFETCH(QByteArray, regContent);
    QFETCH(int, importExit);
    QFETCH(bool, imported);
    QFETCH(bool, pairRemoved);
    QFETCH(bool, recovering);

    FakeReg reg;
    // Scripts the first import call to exit with the row's code.
    if (importExit != 0)
        reg.plan(QStringLiteral("import"), 1, QString::number(importExit));
    const QString key = R + QStringLiteral("*\\shell\\thing");
    const QString base = ArchiveStore::sanitizeFileName(key);
    // The pair is named after the sanitized key, which is the program's own naming.
    m_root->writePair(base, key + QLatin1Char('\n') + name, regContent);
    ProcessRegRunner runner(reg.program());
    LogCapture log;
    MapRegistry registry;
    ArchiveStore(m_root->storage(), runner, registry).recoverAccidentalDisabledItems(NameFilter());

    const QString regPath = m_root->storage() + QLatin1Char('/') + base + QStringLiteral(".reg");
    QList<QStringList> expectedCalls;
    // The import receives the native-separator path of the .reg file.
    if (imported)
        expectedCalls.append({QStringLiteral("import"), QDir::toNativeSeparators(regPath)});
    QCOMPARE(reg.calls(), expectedCalls);
    const QStringList remaining = filesIn(m_root->storage());
    if (pairRemoved)
        QVERIFY2(remaining.isEmpty(), qPrintable(remaining.join(' ')));
    else
        QCOMPARE(remaining.size(), regContent.isEmpty() ? 1 : 2);
    // The recovering line is logged for every accidental entry, even when its import is skipped or
    // fails.
    QCOMPARE(
        log.has(QtDebugMsg, QStringLiteral(">>> [RECOVERING] Found accidental disable: \"%1\"").arg(name)),
        recovering);
}

// What a Restore All stopped between an import and the removal of its pair leaves behind: pairs
// whose key is back. Only this program's own whole pairs of live keys go.
void TestArchiveStore::pairsOfLiveKeysAreRemoved() {
    const QString live = R + QStringLiteral("*\\shell\\live");
    const QString gone = R + QStringLiteral("*\\shell\\gone");
    const QString other = R + QStringLiteral("Directory\\shell\\other");
    MapRegistry registry;
    registry.addKey(live);
    registry.addKey(other);
    const auto pair = [&](const QString& base, const QString& key, const QByteArray& exported) {
        m_root->writePair(base, key + QStringLiteral("\nName"), exported);
    };
    // The pair under the plain name and the "~2" pair both hold live and are under this program's
    // names. These two make up the expected count.
    pair(ArchiveStore::sanitizeFileName(live), live, exportText(live));
    pair(ArchiveStore::sanitizeFileName(live) + QStringLiteral("~2"), live, exportText(live));
    pair(ArchiveStore::sanitizeFileName(gone), gone, exportText(gone));   // the only copy
    pair(QStringLiteral("renamed"), live, exportText(live));              // not our name
    pair(ArchiveStore::sanitizeFileName(other), other, exportText(live)); // reaches elsewhere
    // A pair for live with no export is not whole, so its .txt stays.
    pair(ArchiveStore::sanitizeFileName(live) + QStringLiteral("~x"), live, QByteArray()); // no export

    ProcessRegRunner runner(QStringLiteral("/nonexistent/reg"));
    // The return value is the number of pairs removed, not the number of files.
    QCOMPARE(ArchiveStore(m_root->storage(), runner, registry).removePairsOfLiveKeys(), 2);
    const QString goneBase = ArchiveStore::sanitizeFileName(gone);
    const QString otherBase = ArchiveStore::sanitizeFileName(other);
    const QString liveBase = ArchiveStore::sanitizeFileName(live);
    QStringList expected{goneBase + ".reg",  goneBase + ".txt",  "renamed.reg",      "renamed.txt",
                         otherBase + ".reg", otherBase + ".txt", liveBase + "~x.txt"};
    expected.sort();
    QCOMPARE(filesIn(m_root->storage()), expected);
}

QTEST_GUILESS_MAIN(TestArchiveStore)
#include "tst_archivestore.moc"
