/*
 * Checks RuleSet::load against rule.json files of many shapes, checking what it logs, every field
 * it fills, and the storage folder StorageLocator then derives from the config section. Unreadable
 * or malformed files fall back to empty rules. Sections or values of the wrong type are dropped
 * one at a time without stopping the load. A final test runs loaded rules through NameFilter to
 * show that mappings and keywords apply as read.
 */
#include "TestSupport.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/RuleSet.h"
#include "context_menu/core/StorageLocator.h"

#include <QDir>
#include <QTest>

class TestRuleSet : public QObject {
    Q_OBJECT

private slots:
    void loadRules_data();
    void loadRules();
    void mappingsAndKeywordsApplyAsRead();
};

namespace {
// Content sentinels meaning no file at all, or a directory where rule.json should be.
const QByteArray kMissing = "<missing>";
const QByteArray kDirectory = "<directory>";
} // namespace

void TestRuleSet::loadRules_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("logType");
    QTest::addColumn<QString>("logText"); // %1 = path of rule.json
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("removeRegex");
    QTest::addColumn<QStringList>("mappingPatterns");
    QTest::addColumn<QStringList>("mappingNames");
    QTest::addColumn<QStringList>("forceKeep");
    QTest::addColumn<QStringList>("skip");
    QTest::addColumn<QStringList>("exact");
    QTest::addColumn<QString>("storage"); // relative to the root folder, or absolute

    // Logged at debug level whenever the file parsed, even if it held no usable rules.
    const QString loaded = QStringLiteral("Rules loaded successfully from: \"%1\"");
    const QStringList none;

    QTest::newRow("missing") << kMissing << int(QtWarningMsg)
                             << QStringLiteral("rule.json not found! Using empty rules.") << QString()
                             << QString() << none << none << none << none << none
                             << QStringLiteral("disabled");
    // Running as root, permissions would not stop the read; a directory cannot be opened as a file.
    QTest::newRow("cannot be opened")
        << kDirectory << int(QtWarningMsg) << QStringLiteral("Failed to open rule.json: \"%1\"") << QString()
        << QString() << none << none << none << none << none << QStringLiteral("disabled");
    QTest::newRow("not json") << QByteArray("{\"config\": ") << int(QtWarningMsg)
                              << QStringLiteral("Failed to parse rule.json") << QString() << QString() << none
                              << none << none << none << none << QStringLiteral("disabled");
    // Valid JSON that is not an object still counts as loaded but yields no rules.
    QTest::newRow("top-level array") << QByteArray("[]") << int(QtDebugMsg) << loaded << QString()
                                     << QString() << none << none << none << none << none
                                     << QStringLiteral("disabled");
    // config keeps the folder text unchanged, duplicates and keywords differing only in case are
    // kept as written, and the unknown top-level key is ignored.
    QTest::newRow("full file") << QByteArray(R"json({"config": {"disabled_folder": "x/../store"},
                          "name_cleaning": {"remove_regex": "\\s*\\(&\\w\\)",
                                            "mappings": [{"regex": "^open with", "name": "Open with"},
                                                         {"regex": "git", "name": "Git"}]},
                          "filtering": {"force_keep_keywords": ["chrome"], "skip_keywords": ["scan", "Scan"],
                                        "exact_skip_list": ["edit", "edit"]},
                          "unknown": 1})json")
                               << int(QtDebugMsg) << loaded << QStringLiteral("x/../store")
                               << QStringLiteral("\\s*\\(&\\w\\)")
                               << QStringList{QStringLiteral("^open with"), QStringLiteral("git")}
                               << QStringList{QStringLiteral("Open with"), QStringLiteral("Git")}
                               << QStringList{QStringLiteral("chrome")}
                               << QStringList{QStringLiteral("scan"), QStringLiteral("Scan")}
                               << QStringList{QStringLiteral("edit"), QStringLiteral("edit")}
                               << QStringLiteral("store");
    QTest::newRow("only filtering") << QByteArray(R"({"filtering": {"skip_keywords": ["runas"]}})")
                                    << int(QtDebugMsg) << loaded << QString() << QString() << none << none
                                    << none << QStringList{QStringLiteral("runas")} << none
                                    << QStringLiteral("disabled");
    // Each section of the wrong type is ignored on its own, and the load still reports success.
    QTest::newRow("sections of the wrong type")
        << QByteArray(R"({"config": "store", "name_cleaning": {"remove_regex": ["a"], "mappings": "x"},
                          "filtering": ["chrome"]})")
        << int(QtDebugMsg) << loaded << QString() << QString() << none << none << none << none << none
        << QStringLiteral("disabled");
    QTest::newRow("config without a string folder")
        << QByteArray(R"({"config": {"disabled_folder": 7}})") << int(QtDebugMsg) << loaded << QString()
        << QString() << none << none << none << none << none << QStringLiteral("disabled");
    // Non-string list items become empty strings, and NameFilter treats an empty force-keep
    // keyword as keeping every name.
    QTest::newRow("non-string keywords are kept as empty strings")
        << QByteArray(
               R"({"filtering": {"force_keep_keywords": ["chrome", 3, null], "exact_skip_list": [{}]}})")
        << int(QtDebugMsg) << loaded << QString() << QString() << none << none
        << QStringList{QStringLiteral("chrome"), QString(), QString()} << none << QStringList{QString()}
        << QStringLiteral("disabled");
    // A mapping without a usable pattern would merge every entry into one row: it is left out.
    QTest::newRow("mappings without a valid regex")
        << QByteArray(R"({"name_cleaning": {"mappings": [{"name": "All"}, 5, {"regex": "(", "name": "Broken"},
                                                          {"regex": "", "name": "Empty"},
                                                          {"regex": "^zip", "name": "Zip"}]}})")
        << int(QtWarningMsg) << QStringLiteral("Ignoring a name mapping without a valid regex: \"All\"")
        << QString() << QString() << QStringList{QStringLiteral("^zip")} << QStringList{QStringLiteral("Zip")}
        << none << none << none << QStringLiteral("disabled");
}

void TestRuleSet::loadRules() {
    QFETCH(QByteArray, content);
    QFETCH(int, logType);
    QFETCH(QString, logText);
    QFETCH(QString, config);
    QFETCH(QString, removeRegex);
    QFETCH(QStringList, mappingPatterns);
    QFETCH(QStringList, mappingNames);
    QFETCH(QStringList, forceKeep);
    QFETCH(QStringList, skip);
    QFETCH(QStringList, exact);
    QFETCH(QString, storage);

    // A fresh TestRoot per row keeps each row's rule.json and storage folder apart.
    TestRoot root;
    const QString rulePath = root.filePath(QStringLiteral("rule.json"));
    // The directory sentinel creates a folder at the rule path, which load cannot open as a file;
    // the missing sentinel writes nothing.
    if (content == kDirectory)
        QVERIFY(QDir().mkpath(rulePath));
    else if (content != kMissing)
        root.writeRules(content);
    // A relative folder in rule.json is taken relative to the working directory.
    QVERIFY(QDir::setCurrent(root.path()));

    LogCapture log;
    // Even the error rows get a RuleSet back, expected here to be empty.
    const RuleSet rules = RuleSet::load(rulePath);

    // has only asks that the line be present, so the mappings row checks the warning for All
    // alone, although more mappings are dropped.
    QVERIFY2(log.has(QtMsgType(logType), logText.arg(rulePath)), qPrintable(logText.arg(rulePath)));
    QCOMPARE(rules.configDisabledFolder, config);
    QCOMPARE(rules.removeRegex, removeRegex);
    QStringList patterns, names;
    for (const NameMappingRule& rule : rules.nameMappings) {
        patterns << rule.regex.pattern();
        names << rule.name;
        // Every loaded mapping pattern carries CaseInsensitiveOption and no other option.
        QVERIFY(rule.regex.patternOptions() == QRegularExpression::CaseInsensitiveOption);
    }
    QCOMPARE(patterns, mappingPatterns);
    QCOMPARE(names, mappingNames);
    QCOMPARE(rules.forceKeepKeywords, forceKeep);
    QCOMPARE(rules.skipKeywords, skip);
    QCOMPARE(rules.exactSkipList, exact);
    // The disabled marker stands for the root's default storage; otherwise the expected folder is
    // config passed through QDir::cleanPath, so x/../store gives store.
    const QString expectedStorage =
        storage == QLatin1String("disabled") ? root.storage() : QDir::cleanPath(config);
    // An empty configured folder must lead StorageLocator to the default storage under the root.
    QCOMPARE(StorageLocator(root.path(), rulePath).defaultFolder(rules.configDisabledFolder),
             expectedStorage);
}

void TestRuleSet::mappingsAndKeywordsApplyAsRead() {
    TestRoot root;
    // The second mapping also matches Open With..., but the first one listed decides; Share with
    // matches only the second.
    root.writeRules(R"({"name_cleaning": {"mappings": [{"regex": "^open with", "name": "Open with"},
                                                       {"regex": "with", "name": "Second"}]},
                       "filtering": {"skip_keywords": ["Chrome", "edge"]}})");
    const NameFilter filter(RuleSet::load(root.ruleJsonPath()));
    // Mapping patterns ignore case; the first matching rule decides.
    QCOMPARE(filter.cleanName(QStringLiteral("Open With...")), QStringLiteral("Open with"));
    QCOMPARE(filter.cleanName(QStringLiteral("Share with")), QStringLiteral("Second"));
    // Keywords are compared with the lower-cased name: one written with a capital never matches.
    QVERIFY(!filter.isSystemEntry(QStringLiteral("Open in Chrome"), QString()));
    QVERIFY(filter.isSystemEntry(QStringLiteral("Open in EDGE"), QString()));
}

QTEST_GUILESS_MAIN(TestRuleSet)
#include "tst_ruleset.moc"
