/*
 * Checks MenuScanner, which walks a MapRegistry and fills an ItemKeyMap from each shown entry name
 * to the key paths behind it. A NameFilter decides which names survive and how they read.
 * sampleRegistry lays out one registry covering every place the scan looks and every kind of group
 * it passes over; the other tests build small registries for one rule each. Rules come from a
 * rule.json written into a TestRoot, and indirect @file,-id names are resolved only when a
 * resolver table is passed in.
 */
#include "CmTestSupport.h"
#include "context_menu/core/MenuScanner.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/RuleSet.h"
#include "platform/IndirectString.h"

#include <QTest>

class TestMenuScanner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void scanFindsEntriesInEveryPlace();
    void rulesDecideNamesAndMerging();
    void longNamesAreCutAtExactly256_data();
    void longNamesAreCutAtExactly256();
    void resolveClsidName_data();
    void resolveClsidName();
    void indirectNames_data();
    void indirectNames();

private:
    // Recreated by init before each test function, so a rule.json written by one test never
    // reaches the next.
    std::unique_ptr<TestRoot> m_root;
};

namespace {

const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
const QString kArchiverId = QStringLiteral("{23170F69-40C1-278A-1000-000100020000}");
const QString kUnknownId = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// A verb is named by its MUIVerb value, else by its default value ".", else by its key name; each
// key below exercises one of these paths or one place the scan passes over.
std::shared_ptr<MapRegistry> sampleRegistry() {
    auto reg = std::make_shared<MapRegistry>();
    reg->addKey(R + QStringLiteral("*\\shell\\open"));
    // mui holds an unresolved @ reference in MUIVerb beside readable default text. With no
    // resolver it is hidden instead of falling back to Readable, so it is absent from the expected
    // map.
    reg->setValue(R + QStringLiteral("*\\shell\\mui"), QStringLiteral("MUIVerb"),
                  QStringLiteral("@shell32.dll,-8506"));
    reg->setValue(R + QStringLiteral("*\\shell\\mui"), QStringLiteral("."), QStringLiteral("Readable"));
    reg->setValue(R + QStringLiteral("*\\shell\\editor"), QStringLiteral("."),
                  QStringLiteral("Open with &Editor"));
    reg->setValue(R + QStringLiteral("*\\shell\\long"), QStringLiteral("MUIVerb"),
                  QString(300, QLatin1Char('x')));
    reg->setValue(R + QStringLiteral("*\\shell\\share"), QStringLiteral("MUIVerb"), QStringLiteral("Share"));
    reg->setValue(R + QStringLiteral("Directory\\Background\\shell\\share2"), QStringLiteral("MUIVerb"),
                  QStringLiteral("Share"));
    reg->setValue(R + QStringLiteral("CLSID\\") + kArchiverId, QStringLiteral("."),
                  QStringLiteral("Archiver Shell Extension"));
    // A handler key named by a class id takes that class's default text as its name. The second
    // handler's id has no CLSID key, so its name stays a class id and the filter hides it.
    reg->addKey(R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + kArchiverId);
    reg->addKey(R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + kUnknownId);
    // A handler key with a plain name is listed under that name; the class id in its default value
    // is not looked up.
    reg->setValue(R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\Archiver"), QStringLiteral("."),
                  kArchiverId);
    reg->addKey(R + QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\BgHandler"));
    reg->addKey(R + QStringLiteral("Drive\\shell\\format"));
    // Key names ignore case.
    reg->setValue(R + QStringLiteral("Folder\\SHELL\\caps"), QStringLiteral("MUIVerb"),
                  QStringLiteral("Caps Verb"));
    reg->addKey(R + QStringLiteral("AllFilesystemObjects\\ShellEx\\ContextMenuHandlers\\CapsHandler"));
    reg->addKey(R + QStringLiteral("Drive\\BACKGROUND\\Shell\\bgcaps"));
    // Groups without any menu key.
    reg->addKey(R + QStringLiteral(".txt\\ShellNew"));
    reg->setValue(R + QStringLiteral("txtfile"), QStringLiteral("."), QStringLiteral("Text Document"));
    // Skipped top-level groups, by case-sensitive prefix.
    for (const QString& group :
         {QStringLiteral("AppID"), QStringLiteral("MIMEType"), QStringLiteral("Interface"),
          QStringLiteral("TypeLib"), QStringLiteral("MediaTypeX"), kUnknownId})
        reg->addKey(R + group + QStringLiteral("\\shell\\hidden") + group.left(3));
    // Spelled in lower case, this group escapes the case-sensitive prefix match and is scanned
    // like any other top-level group.
    reg->addKey(R + QStringLiteral("mime\\shell\\lowercase"));
    // SystemFileAssociations: shell and handlers, but no Background pass.
    reg->setValue(R + QStringLiteral("SystemFileAssociations\\image\\shell\\rotate"),
                  QStringLiteral("MUIVerb"), QStringLiteral("Rotate"));
    reg->addKey(R + QStringLiteral("SystemFileAssociations\\image\\shellex\\ContextMenuHandlers\\Viewer"));
    // SystemFileAssociations is searched one level deeper for shell and handler keys, but its
    // Background branch is not, so background must not appear.
    reg->addKey(R + QStringLiteral("SystemFileAssociations\\image\\Background\\shell\\background"));
    return reg;
}

} // namespace

void TestMenuScanner::init() {
    m_root = std::make_unique<TestRoot>();
}

void TestMenuScanner::scanFindsEntriesInEveryPlace() {
    auto reg = sampleRegistry();
    const NameFilter filter;
    ItemKeyMap found;
    MenuScanner(*reg, filter).scanActiveRegistry(found);

    ItemKeyMap expected;
    expected[QStringLiteral("open")] << R + QStringLiteral("*\\shell\\open");
    expected[QStringLiteral("Open with &Editor")] << R + QStringLiteral("*\\shell\\editor");
    // The 300-character MUIVerb is cut to its first 256 characters with three dots added.
    expected[QString(256, QLatin1Char('x')) + QStringLiteral("...")] << R + QStringLiteral("*\\shell\\long");
    // Two verbs from different places with the same display name merge into one entry holding both
    // keys, in this order.
    expected[QStringLiteral("Share")] << R + QStringLiteral("*\\shell\\share")
                                      << R + QStringLiteral("Directory\\Background\\shell\\share2");
    expected[QStringLiteral("Archiver Shell Extension")]
        << R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + kArchiverId;
    expected[QStringLiteral("Archiver")] << R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\Archiver");
    expected[QStringLiteral("BgHandler")]
        << R + QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\BgHandler");
    expected[QStringLiteral("format")] << R + QStringLiteral("Drive\\shell\\format");
    // Paths are reported with shell, shellex and Background spelled as here, whatever capitals the
    // registry used for those keys.
    expected[QStringLiteral("Caps Verb")] << R + QStringLiteral("Folder\\shell\\caps");
    expected[QStringLiteral("CapsHandler")]
        << R + QStringLiteral("AllFilesystemObjects\\shellex\\ContextMenuHandlers\\CapsHandler");
    expected[QStringLiteral("bgcaps")] << R + QStringLiteral("Drive\\Background\\shell\\bgcaps");
    expected[QStringLiteral("lowercase")] << R + QStringLiteral("mime\\shell\\lowercase");
    expected[QStringLiteral("Rotate")] << R + QStringLiteral("SystemFileAssociations\\image\\shell\\rotate");
    expected[QStringLiteral("Viewer")]
        << R + QStringLiteral("SystemFileAssociations\\image\\shellex\\ContextMenuHandlers\\Viewer");

    // The whole map is compared, so any extra name fails the test, such as a hidden verb or the
    // unknown class id handler.
    QCOMPARE(found, expected);
}

void TestMenuScanner::rulesDecideNamesAndMerging() {
    // Cleaning removes every ampersand and maps names starting with open with, in any case, to
    // Open with. Separately, open is hidden by the exact list and format by a skip keyword.
    m_root->writeRules(
        R"({"name_cleaning": {"remove_regex": "&", "mappings": [{"regex": "^open with", "name": "Open with"}]},
                           "filtering": {"exact_skip_list": ["open"], "skip_keywords": ["format"]}})");
    auto reg = std::make_shared<MapRegistry>();
    reg->addKey(R + QStringLiteral("*\\shell\\open"));
    reg->addKey(R + QStringLiteral("Drive\\shell\\format"));
    reg->setValue(R + QStringLiteral("*\\shell\\editor"), QStringLiteral("."),
                  QStringLiteral("Open with &Editor"));
    reg->setValue(R + QStringLiteral("Folder\\shell\\viewer"), QStringLiteral("MUIVerb"),
                  QStringLiteral("Open With Viewer"));
    // Display names differing only in case stay apart.
    reg->setValue(R + QStringLiteral("Folder\\shell\\a"), QStringLiteral("MUIVerb"), QStringLiteral("Pin"));
    reg->setValue(R + QStringLiteral("Drive\\shell\\b"), QStringLiteral("MUIVerb"), QStringLiteral("pin"));
    const NameFilter filter(RuleSet::load(m_root->ruleJsonPath()));
    ItemKeyMap found;
    MenuScanner(*reg, filter).scanActiveRegistry(found);

    ItemKeyMap expected;
    // Open with &Editor loses its ampersand and then maps, while Open With Viewer maps because
    // mapping ignores case; both land under one name from different groups.
    expected[QStringLiteral("Open with")] << R + QStringLiteral("*\\shell\\editor")
                                          << R + QStringLiteral("Folder\\shell\\viewer");
    // Resulting names are grouped case-sensitively, so Pin and pin stay apart.
    expected[QStringLiteral("Pin")] << R + QStringLiteral("Folder\\shell\\a");
    expected[QStringLiteral("pin")] << R + QStringLiteral("Drive\\shell\\b");
    QCOMPARE(found, expected);
}

void TestMenuScanner::longNamesAreCutAtExactly256_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // Distinct characters, so a cut one place off shows.
    QString text;
    // Letters cycle through the alphabet, so a cut made at 255 or 257 would end on a different
    // letter than one at 256.
    for (int i = 0; i < 300; ++i)
        text += QChar(QLatin1Char('a' + i % 26));
    // A name of up to 256 characters is kept whole; from 257 on it becomes its first 256 plus
    // three dots.
    QTest::newRow("255") << 255 << text.left(255);
    QTest::newRow("256") << 256 << text.left(256);
    QTest::newRow("257") << 257 << text.left(256) + QStringLiteral("...");
    QTest::newRow("300") << 300 << text.left(256) + QStringLiteral("...");
}

void TestMenuScanner::longNamesAreCutAtExactly256() {
    QFETCH(int, length);
    QFETCH(QString, expected);
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(QLatin1Char('a' + i % 26));
    MapRegistry reg;
    reg.setValue(R + QStringLiteral("*\\shell\\long"), QStringLiteral("MUIVerb"), text);
    const NameFilter filter;
    ItemKeyMap found;
    MenuScanner(reg, filter).scanActiveRegistry(found);
    // Exactly one name must be listed, and keys() makes the comparison look at that name alone.
    QCOMPARE(found.keys(), QStringList{expected});
}

void TestMenuScanner::resolveClsidName_data() {
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("registered class") << kArchiverId << QStringLiteral("Archiver Shell Extension");
    // Lower-case hex digits are accepted, and a full-length id is not required: this short one
    // still resolves.
    QTest::newRow("lower-case digits") << QStringLiteral("{abcdef01-0000}") << QStringLiteral("Lower");
    // A CLSID key without a default value leaves the key name unchanged.
    QTest::newRow("class without a name")
        << QStringLiteral("{00000000-0000}") << QStringLiteral("{00000000-0000}");
    QTest::newRow("no class key") << kUnknownId << kUnknownId;
    // CLSID\{xyz} has a default value, but braces around non-hex text are never looked up.
    QTest::newRow("not only hex digits") << QStringLiteral("{xyz}") << QStringLiteral("{xyz}");
    // The closing brace must end the name; one more character turns it into a plain name.
    QTest::newRow("text after the brace") << kArchiverId + QLatin1Char('x') << kArchiverId + QLatin1Char('x');
    QTest::newRow("plain name") << QStringLiteral("Archiver") << QStringLiteral("Archiver");
}

void TestMenuScanner::resolveClsidName() {
    QFETCH(QString, keyName);
    QFETCH(QString, expected);
    // Built on sampleRegistry, so kArchiverId resolves to its CLSID text, and the three extra
    // CLSID keys cover the odd forms.
    auto reg = sampleRegistry();
    reg->setValue(R + QStringLiteral("CLSID\\{abcdef01-0000}"), QStringLiteral("."), QStringLiteral("Lower"));
    reg->addKey(R + QStringLiteral("CLSID\\{00000000-0000}"));
    reg->setValue(R + QStringLiteral("CLSID\\{xyz}"), QStringLiteral("."), QStringLiteral("Not a class id"));
    const NameFilter filter;
    QCOMPARE(MenuScanner(*reg, filter).resolveClsidName(keyName), expected);
}

void TestMenuScanner::indirectNames_data() {
    QTest::addColumn<QString>("muiVerb");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QStringList>("expected"); // the entry names the scan lists

    // Written with a folder and an environment variable, this reference still resolves through the
    // table entry for shell32.dll,-8506.
    const QString known = QStringLiteral("@%SystemRoot%\\system32\\shell32.dll,-8506");
    const QString unknown = QStringLiteral("@shell32.dll,-9999");
    QTest::newRow("MUIVerb resolved") << known << QString() << QStringList{QStringLiteral("Open here")};
    QTest::newRow("default value resolved") << QString() << known << QStringList{QStringLiteral("Open here")};
    // MUIVerb is preferred even when it cannot be resolved. The raw @ reference becomes the name
    // and is hidden, and the readable default text is never tried.
    QTest::newRow("unresolved MUIVerb still wins over readable text")
        << unknown << QStringLiteral("Readable") << QStringList();
    QTest::newRow("unresolved default value hidden") << QString() << unknown << QStringList();
    // This resolves to Open, which the exact skip list hides, so filtering is applied to the
    // resolved text.
    QTest::newRow("resolved text goes through the filter")
        << QStringLiteral("@shell32.dll,-1") << QString() << QStringList();
    // This resolves to 300 L characters, which are cut like any other long name.
    QTest::newRow("resolved text cut at 256")
        << QStringLiteral("@shell32.dll,-2") << QString()
        << QStringList{QString(256, QLatin1Char('L')) + QStringLiteral("...")};
    // Text without the @file,-id shape is not resolved; it stays as written and is hidden.
    QTest::newRow("not of the form @file,-id") << QStringLiteral("@Open here") << QString() << QStringList();
}

void TestMenuScanner::indirectNames() {
    QFETCH(QString, muiVerb);
    QFETCH(QString, defaultValue);
    QFETCH(QStringList, expected);
    // Each table line is file,-id, a tab, then the text; the last entry's text is appended after
    // the literal.
    const TableIndirectStringResolver strings(QStringLiteral("shell32.dll,-8506\tOpen here\n"
                                                             "shell32.dll,-1\tOpen\n"
                                                             "shell32.dll,-2\t") +
                                              QString(300, QLatin1Char('L')));
    m_root->writeRules(R"({"filtering": {"exact_skip_list": ["open"]}})");
    const NameFilter filter(RuleSet::load(m_root->ruleJsonPath()));
    MapRegistry reg;
    const QString verb = R + QStringLiteral("Directory\\shell\\cmd");
    reg.addKey(verb);
    // An empty column means that value is not written at all, so the verb key carries only the
    // values a row names.
    if (!muiVerb.isEmpty())
        reg.setValue(verb, QStringLiteral("MUIVerb"), muiVerb);
    if (!defaultValue.isEmpty())
        reg.setValue(verb, QStringLiteral("."), defaultValue);

    ItemKeyMap found;
    MenuScanner(reg, filter, &strings).scanActiveRegistry(found);
    QCOMPARE(found.keys(), expected);
    // Whichever name survives must carry exactly the one verb key.
    for (const QStringList& keys : std::as_const(found))
        QCOMPARE(keys, QStringList{verb});

    // Without a resolver every reference stays as the registry holds it, and is hidden.
    ItemKeyMap unresolved;
    MenuScanner(reg, filter).scanActiveRegistry(unresolved);
    QVERIFY(unresolved.isEmpty());
}

QTEST_GUILESS_MAIN(TestMenuScanner)
#include "tst_menuscanner.moc"
