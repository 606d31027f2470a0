/*
 * Tests StorageLocator::findDisabledFolder against a fresh temporary root holding a rule file.
 * Each data row writes rules with an optional configured disabled_folder and creates folders and
 * empty files under the root. It then runs the locator and checks the returned StorageLocation,
 * its dialog title and text, the logged lines, and what the rule file says afterwards. When the
 * configured path is missing, the rows expect a folder with the same name to be found elsewhere
 * under the root, and accepted only if it holds nothing but .reg and .txt files. Two further tests
 * check that a discovery rewrites only the folder entry in the rule file, and that a rule file
 * that is not valid JSON is left byte for byte.
 */
#include "TestSupport.h"
#include "context_menu/core/StorageLocator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestStorageLocator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void findDisabledFolder_data();
    void findDisabledFolder();
    void discoveryKeepsTheRestOfTheRuleFile();
    void discoveryNeverReplacesAnUnreadableRuleFile();

private:
    // A new locator is built on the current root and rule file for each call, so each lookup sees
    // the folders exactly as the test has just created them.
    StorageLocation find(const QString& configured) const {
        return StorageLocator(m_root->path(), m_root->ruleJsonPath()).findDisabledFolder(configured);
    }

    // Recreated by init before every test function and every data row, so no row sees another
    // row's folders or rules.
    std::unique_ptr<TestRoot> m_root;
};

void TestStorageLocator::init() {
    m_root = std::make_unique<TestRoot>();
}

void TestStorageLocator::findDisabledFolder_data() {
    // An empty configured value means no config section is written at all, so the locator falls
    // back to the folder named "disabled" under the root.
    QTest::addColumn<QString>("configured");      // relative to the root folder; empty = default
    QTest::addColumn<QStringList>("directories"); // created below the root folder
    QTest::addColumn<QStringList>("files");       // created below the root folder
    QTest::addColumn<bool>("valid");
    // On success this is the folder that was used; on failure it is the configured or default
    // path, kept so that the dialog can name it.
    QTest::addColumn<QString>("folder"); // expected storage folder, relative to the root folder
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("dialogText");

    // The configured path cleans to root/store, which is the folder found, so this counts as a hit
    // at the configured path and not a discovery; a .doc file inside does not matter there.
    QTest::newRow("configured folder exists")
        << QStringLiteral("mine/../store") << QStringList{QStringLiteral("store")}
        << QStringList{QStringLiteral("store/notes.doc")} << true << QStringLiteral("store") << QString()
        << QString();
    QTest::newRow("default folder exists")
        << QString() << QStringList{QStringLiteral("disabled")} << QStringList() << true
        << QStringLiteral("disabled") << QString() << QString();
    // The configured "gone/store" is missing, so a folder named "store" is used instead; suffixes
    // are matched regardless of letter case.
    QTest::newRow("found by name, capital suffixes")
        << QStringLiteral("gone/store") << QStringList{QStringLiteral("store")}
        << QStringList{QStringLiteral("store/A.REG"), QStringLiteral("store/A.Txt"),
                       QStringLiteral("store/b.reg")}
        << true << QStringLiteral("store") << QString() << QString();
    // An empty folder with the wanted name is accepted as well.
    QTest::newRow("found by name, empty")
        << QStringLiteral("gone/store") << QStringList{QStringLiteral("store")} << QStringList() << true
        << QStringLiteral("store") << QString() << QString();
    // One hidden file among the archive files rejects the candidate, and the location keeps the
    // configured path with a configuration error.
    QTest::newRow("hidden settings file")
        << QStringLiteral("gone/store") << QStringList{QStringLiteral("store")}
        << QStringList{QStringLiteral("store/a.reg"), QStringLiteral("store/.directory")} << false
        << QStringLiteral("gone/store") << QStringLiteral("Configuration Error")
        << QStringLiteral("A folder named 'store' was found but contains unexpected files.");
    // A subfolder makes the candidate unexpected even when its name ends in .reg.
    QTest::newRow("empty subfolder")
        << QStringLiteral("gone/store")
        << QStringList{QStringLiteral("store"), QStringLiteral("store/sub.reg")} << QStringList() << false
        << QStringLiteral("gone/store") << QStringLiteral("Configuration Error")
        << QStringLiteral("A folder named 'store' was found but contains unexpected files.");
    QTest::newRow("missing default")
        << QString() << QStringList() << QStringList() << false << QStringLiteral("disabled")
        << QStringLiteral("Missing Storage Folder")
        << QStringLiteral("The disabled items folder could not be found.\nExpected: disabled");
    // The message gives only the last path component, here "store", not the full configured path.
    QTest::newRow("missing configured")
        << QStringLiteral("gone/store") << QStringList() << QStringList() << false
        << QStringLiteral("gone/store") << QStringLiteral("Missing Storage Folder")
        << QStringLiteral("The disabled items folder could not be found.\nExpected: store");
}

void TestStorageLocator::findDisabledFolder() {
    QFETCH(QString, configured);
    QFETCH(QStringList, directories);
    QFETCH(QStringList, files);
    QFETCH(bool, valid);
    QFETCH(QString, folder);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, dialogText);

    // The unrelated key keeps the rules object non-empty even in rows that write no config
    // section.
    QJsonObject rules{{QStringLiteral("other"), 1}};
    if (!configured.isEmpty())
        rules.insert(QStringLiteral("config"),
                     QJsonObject{{QStringLiteral("disabled_folder"), m_root->filePath(configured)}});
    m_root->writeRules(QJsonDocument(rules).toJson());
    for (const QString& dir : directories)
        QVERIFY(QDir().mkpath(m_root->filePath(dir)));
    for (const QString& name : files) {
        QFile file(m_root->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    LogCapture log;
    // A null string is passed when nothing is configured, which selects the default folder.
    const StorageLocation location = find(configured.isEmpty() ? QString() : m_root->filePath(configured));
    const QString expectedFolder = QDir::cleanPath(m_root->filePath(folder));
    QCOMPARE(location.valid, valid);
    QCOMPARE(location.path, expectedFolder);
    QCOMPARE(location.dialogTitle(), dialogTitle);
    QCOMPARE(location.dialogText(), dialogText);

    // The path that was looked up first, cleaned: the configured path or root/disabled. A row is a
    // discovery when it succeeds at any other folder; "gone/store" found as "store" is one,
    // "mine/../store" cleaning to "store" is not.
    const QString expectedPath =
        QDir::cleanPath(m_root->filePath(configured.isEmpty() ? QStringLiteral("disabled") : configured));
    const bool discovered = valid && expectedPath != expectedFolder;
    // A hit at the looked-up path logs one debug line; every other outcome, failures included,
    // logs the warning about that path before discovery starts.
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

    // After a discovery the rule file must name the found folder; otherwise disabled_folder stays
    // as written, which reads as an empty string when no config section existed.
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

void TestStorageLocator::discoveryKeepsTheRestOfTheRuleFile() {
    // The file mixes a second key inside config, nested objects, arrays, a null and a string that
    // opens with U+FEFF, so the comparison below proves that only config.disabled_folder changes.
    const QByteArray original = R"({"config": {"disabled_folder": "gone/store", "theme": "dark"},
        "name_cleaning": {"remove_regex": "&", "mappings": [{"regex": "^a", "name": "A"}]},
        "filtering": {"force_keep_keywords": ["chrome"], "skip_keywords": ["scan"], "exact_skip_list": ["edit"]},
        "extra": [1, {"x": null}, "\ufeffmarked"]})";
    m_root->writeRules(original);
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("store"))));
    QVERIFY(find(m_root->filePath(QStringLiteral("gone/store"))).valid);

    QFile file(m_root->filePath(QStringLiteral("rule.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The rewrite must use line feeds only, whatever the platform.
    QVERIFY2(!written.contains('\r'), "written with bare line feeds");
    // The expected document is the original parse with disabled_folder replaced by the absolute
    // path of the found folder.
    QJsonObject expected = QJsonDocument::fromJson(original).object();
    QJsonObject config = expected.value(QStringLiteral("config")).toObject();
    config.insert(QStringLiteral("disabled_folder"), m_root->filePath(QStringLiteral("store")));
    expected.insert(QStringLiteral("config"), config);
    QCOMPARE(QJsonDocument::fromJson(written).object(), expected);
    // A text that opens with U+FEFF keeps it.
    QCOMPARE(
        QJsonDocument::fromJson(written).object().value(QStringLiteral("extra")).toArray().at(2).toString(),
        QStringLiteral("\uFEFFmarked"));
}

void TestStorageLocator::discoveryNeverReplacesAnUnreadableRuleFile() {
    // Truncated JSON: the folder is still found and returned as valid, but the file must not be
    // replaced by a rewrite.
    const QByteArray broken = "{\"config\": {\"disabled_folder\": ";
    m_root->writeRules(broken);
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("store"))));
    QVERIFY(find(m_root->filePath(QStringLiteral("gone/store"))).valid);
    QFile file(m_root->filePath(QStringLiteral("rule.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), broken);
}

QTEST_GUILESS_MAIN(TestStorageLocator)
#include "tst_storagelocator.moc"
