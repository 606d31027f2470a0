/*
 * Checks how the context-menu page keeps disabled entries on disk: how key paths become file base
 * names, how the disabled-items folder is found or auto-discovered and written back to rule.json,
 * how archived pairs are scanned into a name-to-keys map, and how recovery re-imports archived
 * entries that carry system-style names. Dialogs are intercepted for the whole run and cleared
 * before each test function, together with a new TestRoot, so that critical messages are recorded
 * and no state carries from one data row to the next. Each test builds a page with makePage over a
 * MapRegistry and reaches its private members through ContextMenuTestAccess.
 */
#include "CmTestSupport.h"
#include "Dialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestStorage : public QObject {
    Q_OBJECT

private slots:
    // Set once for the whole run: the page's message boxes are recorded instead of blocking, and
    // are read back with shown and takeShown.
    void initTestCase() { Dialogs::setIntercept(true); }
    void init();
    void sanitizeFileName_data();
    void sanitizeFileName();
    void findDisabledFolder_data();
    void findDisabledFolder();
    void discoveryKeepsTheRestOfTheRuleFile();
    void discoveryNeverReplacesAnUnreadableRuleFile();
    void scanDisabledFolder();
    void recoveryImportsSystemEntries_data();
    void recoveryImportsSystemEntries();

private:
    std::unique_ptr<TestRoot> m_root;
};

namespace {
const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
}

// Runs before every test function and every data row, so recorded dialogs and files from one row
// never reach the next.
void TestStorage::init() {
    Dialogs::reset();
    m_root = std::make_unique<TestRoot>();
}

// Each row maps a key path to the base name the page uses for its archive files: separators become
// underscores and the star becomes STAR.
void TestStorage::sanitizeFileName_data() {
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("baseName");
    QTest::newRow("star") << R + QStringLiteral("*\\shell\\Foo")
                          << QStringLiteral("HKEY_CLASSES_ROOT_STAR_shell_Foo");
    // Braces are allowed in file names, so a class id subkey keeps them.
    QTest::newRow("class id keeps braces")
        << R + QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\{A-1}")
        << QStringLiteral("HKEY_CLASSES_ROOT_Directory_Background_shellex_ContextMenuHandlers_{A-1}");
    // The characters : ? " < > | are dropped with no replacement, so "a:b?c..." collapses to
    // "abcdefg".
    QTest::newRow("forbidden characters removed")
        << R + QStringLiteral("a:b?c\"d<e>f|g") << QStringLiteral("HKEY_CLASSES_ROOT_abcdefg");
    // A forward slash splits the path just as a backslash does.
    QTest::newRow("slash like backslash")
        << QStringLiteral("HKEY_CLASSES_ROOT/x/y") << QStringLiteral("HKEY_CLASSES_ROOT_x_y");
    // Nothing else is normalised: the leading dot, the inner blanks and the upper case all stay.
    QTest::newRow("dots, blanks and case stay")
        << R + QStringLiteral(".TXT\\shell\\ Open ") << QStringLiteral("HKEY_CLASSES_ROOT_.TXT_shell_ Open ");
}

void TestStorage::sanitizeFileName() {
    QFETCH(QString, keyPath);
    QFETCH(QString, baseName);
    QCOMPARE(ContextMenuTestAccess::sanitizeFileName(keyPath), baseName);
}

// Each row builds a small tree under the root, optionally configures a folder in rule.json, and
// states whether the page accepts a folder, which folder it reports, and which dialog it queues.
void TestStorage::findDisabledFolder_data() {
    QTest::addColumn<QString>("configured");      // relative to the root folder; empty = default
    QTest::addColumn<QStringList>("directories"); // created below the root folder
    QTest::addColumn<QStringList>("files");       // created below the root folder
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("folder"); // expected storage folder, relative to the root folder
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("dialogText");

    // The configured path is cleaned before use, so mine/../store resolves to the existing store
    // folder and is taken directly.
    QTest::newRow("configured folder exists")
        << QStringLiteral("mine/../store") << QStringList{QStringLiteral("store")}
        << QStringList{QStringLiteral("store/notes.doc")} << true << QStringLiteral("store") << QString()
        << QString();
    // With nothing configured, the page looks for the default folder named disabled.
    QTest::newRow("default folder exists")
        << QString() << QStringList{QStringLiteral("disabled")} << QStringList() << true
        << QStringLiteral("disabled") << QString() << QString();
    // The configured path is missing, but a folder with its last name (store) sits below the root;
    // it is accepted because it holds only .reg and .txt files, whatever the case of the suffix.
    QTest::newRow("found by name, capital suffixes")
        << QStringLiteral("gone/store") << QStringList{QStringLiteral("store")}
        << QStringList{QStringLiteral("store/A.REG"), QStringLiteral("store/A.Txt"),
                       QStringLiteral("store/b.reg")}
        << true << QStringLiteral("store") << QString() << QString();
    // An empty folder with the right name is accepted as well.
    QTest::newRow("found by name, empty")
        << QStringLiteral("gone/store") << QStringList{QStringLiteral("store")} << QStringList() << true
        << QStringLiteral("store") << QString() << QString();
    // One file that has neither suffix, a hidden one included, is enough to reject the found
    // folder; the page then keeps the configured path and reports the folder as invalid.
    QTest::newRow("hidden settings file")
        << QStringLiteral("gone/store") << QStringList{QStringLiteral("store")}
        << QStringList{QStringLiteral("store/a.reg"), QStringLiteral("store/.directory")} << false
        << QStringLiteral("gone/store") << QStringLiteral("Configuration Error")
        << QStringLiteral("A folder named 'store' was found but contains unexpected files.");
    // A subfolder counts as unexpected content even when its name ends in .reg.
    QTest::newRow("empty subfolder")
        << QStringLiteral("gone/store")
        << QStringList{QStringLiteral("store"), QStringLiteral("store/sub.reg")} << QStringList() << false
        << QStringLiteral("gone/store") << QStringLiteral("Configuration Error")
        << QStringLiteral("A folder named 'store' was found but contains unexpected files.");
    // The message names only the last part of the expected path, both for the default and for a
    // configured path such as gone/store.
    QTest::newRow("missing default")
        << QString() << QStringList() << QStringList() << false << QStringLiteral("disabled")
        << QStringLiteral("Missing Storage Folder")
        << QStringLiteral("The disabled items folder could not be found.\nExpected: disabled");
    QTest::newRow("missing configured")
        << QStringLiteral("gone/store") << QStringList() << QStringList() << false
        << QStringLiteral("gone/store") << QStringLiteral("Missing Storage Folder")
        << QStringLiteral("The disabled items folder could not be found.\nExpected: store");
}

void TestStorage::findDisabledFolder() {
    QFETCH(QString, configured);
    QFETCH(QStringList, directories);
    QFETCH(QStringList, files);
    QFETCH(bool, valid);
    QFETCH(QString, folder);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, dialogText);

    // The configured folder goes into config.disabled_folder as an absolute path; an empty column
    // leaves config out, so the page falls back to the default.
    QJsonObject rules{{QStringLiteral("other"), 1}};
    if (!configured.isEmpty())
        rules.insert(QStringLiteral("config"),
                     QJsonObject{{QStringLiteral("disabled_folder"), m_root->filePath(configured)}});
    m_root->writeRules(QJsonDocument(rules).toJson());
    for (const QString& dir : directories)
        QVERIFY(QDir().mkpath(m_root->filePath(dir)));
    // The files are left empty; only their names matter to the folder check.
    for (const QString& name : files) {
        QFile file(m_root->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    auto page = makePage(std::make_shared<MapRegistry>());
    using A = ContextMenuTestAccess;
    // Created right before the search, so only the messages of this call are recorded.
    LogCapture log;
    A::findDisabledFolder(*page);
    // Cleaned because the page reports cleaned paths; for example, root/mine/../store is expected
    // as root/store.
    const QString expectedFolder = QDir::cleanPath(m_root->filePath(folder));
    QCOMPARE(A::folderValid(*page), valid);
    QCOMPARE(A::folder(*page), expectedFolder);

    // The dialog is queued, never shown inside the show handling itself.
    QVERIFY(Dialogs::shown().isEmpty());
    // Delivers the queued dialog, if any, to the intercepting Dialogs.
    QCoreApplication::processEvents();
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    if (dialogTitle.isEmpty()) {
        QVERIFY(shown.isEmpty());
        // On success, the configured folder on the page is updated to the folder found, for a
        // direct hit as well as for a discovered one.
        QCOMPARE(A::configFolder(*page), expectedFolder);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Dialogs::Kind::Critical);
        QCOMPARE(shown[0].title, dialogTitle);
        QCOMPARE(shown[0].text, dialogText);
    }

    // The path the page tried first: the configured one, or the default disabled, cleaned the same
    // way.
    const QString expectedPath =
        QDir::cleanPath(m_root->filePath(configured.isEmpty() ? QStringLiteral("disabled") : configured));
    // Discovery happened only when a folder was accepted that differs from the path tried first;
    // for example, gone/store was configured and store was taken.
    const bool discovered = valid && expectedPath != expectedFolder;
    // A direct hit logs a debug line; every other row, successful discovery included, first logs
    // the warning about the configured path.
    if (valid && !discovered)
        QVERIFY(
            log.has(QtDebugMsg,
                    QStringLiteral("Disabled folder found at configured path: \"%1\"").arg(expectedFolder)));
    else
        QVERIFY(log.has(QtWarningMsg,
                        QStringLiteral("Configured disabled folder not found at: \"%1\" . Attempting "
                                       "auto-discovery...")
                            .arg(expectedPath)));
    if (discovered)
        QVERIFY(
            log.has(QtDebugMsg,
                    QStringLiteral("Auto-discovered valid disabled folder at: \"%1\"").arg(expectedFolder)));

    // rule.json is rewritten only after discovery; otherwise config.disabled_folder keeps its old
    // value, and an absent one reads as an empty string on both sides.
    QFile ruleFile(m_root->filePath(QStringLiteral("rule.json")));
    QVERIFY(ruleFile.open(QIODevice::ReadOnly));
    const QJsonObject after = QJsonDocument::fromJson(ruleFile.readAll()).object();
    QCOMPARE(
        after.value(QStringLiteral("config")).toObject().value(QStringLiteral("disabled_folder")).toString(),
        discovered ? expectedFolder
                   : rules.value(QStringLiteral("config"))
                         .toObject()
                         .value(QStringLiteral("disabled_folder"))
                         .toString());
}

// On discovery, only config.disabled_folder may change: sibling settings, nested arrays, a null
// and a string that opens with U+FEFF must come back unchanged.
void TestStorage::discoveryKeepsTheRestOfTheRuleFile() {
    const QByteArray original = R"({"config": {"disabled_folder": "gone/store", "theme": "dark"},
        "name_cleaning": {"remove_regex": "&", "mappings": [{"regex": "^a", "name": "A"}]},
        "filtering": {"force_keep_keywords": ["chrome"], "skip_keywords": ["scan"], "exact_skip_list": ["edit"]},
        "extra": [1, {"x": null}, "\ufeffmarked"]})";
    m_root->writeRules(original);
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("store"))));
    auto page = makePage(std::make_shared<MapRegistry>());
    ContextMenuTestAccess::findDisabledFolder(*page);
    QVERIFY(ContextMenuTestAccess::folderValid(*page));

    QFile file(m_root->filePath(QStringLiteral("rule.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Line feeds only, on every platform.
    QVERIFY2(!written.contains('\r'), "written with bare line feeds");
    QJsonObject expected = QJsonDocument::fromJson(original).object();
    QJsonObject config = expected.value(QStringLiteral("config")).toObject();
    config.insert(QStringLiteral("disabled_folder"), m_root->filePath(QStringLiteral("store")));
    expected.insert(QStringLiteral("config"), config);
    // Compared as parsed objects, so the order of keys and the whitespace are not checked.
    QCOMPARE(QJsonDocument::fromJson(written).object(), expected);
    // A text that opens with U+FEFF keeps it.
    QCOMPARE(
        QJsonDocument::fromJson(written).object().value(QStringLiteral("extra")).toArray().at(2).toString(),
        QStringLiteral("\uFEFFmarked"));
}

// The rule file is truncated JSON; discovery may still succeed, but it must not write over the
// file.
void TestStorage::discoveryNeverReplacesAnUnreadableRuleFile() {
    const QByteArray broken = "{\"config\": {\"disabled_folder\": ";
    m_root->writeRules(broken);
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("store"))));
    auto page = makePage(std::make_shared<MapRegistry>());
    // Set by hand because the broken file configures nothing; it points at a missing path so that
    // discovery runs.
    ContextMenuTestAccess::configFolder(*page) = m_root->filePath(QStringLiteral("gone/store"));
    ContextMenuTestAccess::findDisabledFolder(*page);
    QVERIFY(ContextMenuTestAccess::folderValid(*page));
    QFile file(m_root->filePath(QStringLiteral("rule.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes on disk are exactly those written.
    QCOMPARE(file.readAll(), broken);
}

// Each pair is a .txt info file (key path, a line break, the display name) plus a .reg export; the
// scan reads the info files and adds each key under its cleaned name.
void TestStorage::scanDisabledFolder() {
    // remove_regex strips ampersands from names, so "Fo&o" is listed as Foo and "Archiver
    // &Extension" as "Archiver Extension".
    m_root->writeRules(R"({"name_cleaning": {"remove_regex": "&"}})");
    auto reg = std::make_shared<MapRegistry>();
    const QString id = QStringLiteral("{23170F69-40C1-278A-1000-000100020000}");
    // The info file of pair b has no name line, so the entry is named from this value under the
    // class id's key, cleaned like any other name.
    reg->setValue(R + QStringLiteral("CLSID\\") + id, QStringLiteral("."),
                  QStringLiteral("Archiver &Extension"));
    // Only the second line is the name, trimmed of blanks; any later line is ignored.
    m_root->writePair(QStringLiteral("a"), R + QStringLiteral("*\\shell\\a\n  Name A  \nignored line"), "x");
    m_root->writePair(QStringLiteral("b"), R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + id, "x");
    // The pair written with no export still lists its key; the key keeps its ampersand and only
    // the name loses it.
    m_root->writePair(QStringLiteral("c"), R + QStringLiteral("Directory\\shell\\Fo&o"), QByteArray());
    m_root->writePair(QStringLiteral("d"), R + QStringLiteral("*\\shell\\d\nShared"), "x");
    // Pairs e and f carry the same key: duplicates are kept, so Shared ends up with three keys,
    // two of them equal.
    m_root->writePair(QStringLiteral("e"), R + QStringLiteral("Folder\\shell\\e\nShared"), "x");
    m_root->writePair(QStringLiteral("f"), R + QStringLiteral("Folder\\shell\\e\nShared"), "x");
    // An info file whose key line is blank adds nothing.
    m_root->writePair(QStringLiteral("empty"), QStringLiteral("   \nNo key"), "x");
    // An info file padded past 1048576 characters is left out of the map.
    m_root->writePair(QStringLiteral("big"),
                      R + QStringLiteral("*\\shell\\big\nBig") + QString(1048576, QLatin1Char(' ')), "x");
    // An export with no info file is not listed.
    QFile orphan(m_root->storage() + QStringLiteral("/orphan.reg"));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.write(exportText(R + QStringLiteral("*\\shell\\orphan")));
    orphan.close();

    auto page = makePage(reg);
    ItemKeyMap map;
    map[QStringLiteral("Name A")] << QStringLiteral("kept"); // the scan adds, it does not clear
    ContextMenuTestAccess::scanDisabledFolder(*page, map);
    // Sorted on both sides so the order in which the scan visits the files does not matter.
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

// The display name decides whether an archived entry counts as disabled by accident; names that
// start with @, a class id in braces, an extension and an empty name are recovered, and an
// ordinary name is left alone. An import runs only when the export exists and touches only its own
// key; the pair is kept when the import is refused or fails.
void TestStorage::recoveryImportsSystemEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("regContent"); // empty = no export file
    QTest::addColumn<int>("importExit");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("pairRemoved");
    QTest::addColumn<bool>("recovering");

    const QString key = R + QStringLiteral("*\\shell\\thing");
    const QByteArray own = exportText(key);
    // An export of a different key, so it reaches beyond the key the pair is named for.
    const QByteArray planted = exportText(R + QStringLiteral("Unrelated\\shell\\planted"));
    QTest::newRow("system entry") << QStringLiteral("@shell32.dll,-1") << own << 0 << true << true << true;
    QTest::newRow("no display name") << QString() << own << 0 << true << true << true;
    QTest::newRow("import fails") << QStringLiteral("{ABC}") << own << 1 << true << false << true;
    QTest::newRow("no export file") << QStringLiteral(".zip") << QByteArray() << 0 << false << true << true;
    QTest::newRow("export reaches beyond its key")
        << QStringLiteral("@x.dll,-2") << planted << 0 << false << false << true;
    QTest::newRow("ordinary entry stays")
        << QStringLiteral("Open with Editor") << own << 0 << false << false << false;
}

void TestStorage::recoveryImportsSystemEntries() {
    QFETCH(QString, name);
    QFETCH(QByteArray, regContent);
    QFETCH(int, importExit);
    QFETCH(bool, imported);
    QFETCH(bool, pairRemoved);
    QFETCH(bool, recovering);

    FakeReg reg;
    // Makes the first import exit with the given code; the rows with exit code 0 make no plan.
    if (importExit != 0)
        reg.plan(QStringLiteral("import"), 1, QString::number(importExit));
    const QString key = R + QStringLiteral("*\\shell\\thing");
    // The pair gets the same base name the page would give this key.
    const QString base = ContextMenuTestAccess::sanitizeFileName(key);
    m_root->writePair(base, key + QLatin1Char('\n') + name, regContent);
    // The page options: admin rights on, with the fake reg program doing the registry work.
    auto page = makePage(std::make_shared<MapRegistry>(), {true, reg.program()});
    // The folder is settled first because recovery works inside it.
    ContextMenuTestAccess::findDisabledFolder(*page);
    LogCapture log;
    ContextMenuTestAccess::recover(*page);

    const QString regPath = m_root->storage() + QLatin1Char('/') + base + QStringLiteral(".reg");
    QList<QStringList> expectedCalls;
    if (imported)
        expectedCalls.append({QStringLiteral("import"), QDir::toNativeSeparators(regPath)});
    QCOMPARE(reg.calls(), expectedCalls);
    const QStringList remaining = filesIn(m_root->storage());
    if (pairRemoved)
        QVERIFY2(remaining.isEmpty(), qPrintable(remaining.join(' ')));
    else
        QCOMPARE(remaining.size(), regContent.isEmpty() ? 1 : 2);
    // The recovery line is logged for every system-style name, even when the import is then
    // refused or fails.
    QCOMPARE(
        log.has(QtDebugMsg, QStringLiteral(">>> [RECOVERING] Found accidental disable: \"%1\"").arg(name)),
        recovering);
}

QTEST_MAIN(TestStorage)
#include "tst_cm_storage.moc"
