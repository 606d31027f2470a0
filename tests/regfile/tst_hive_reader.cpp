/*
 * Tests HiveRegistryReader, which turns .reg text, given directly with fromText or read from a
 * file path, into views returned by open(path). Each view answers value(name) and childGroups(),
 * and beginGroup/endGroup move it to a subkey and back. The data table drives readsKeysAndValues
 * with one key, value name and expected text per row, each run against a fresh reader built from
 * kHive. The other slots cover group navigation, empty views for missing keys or unparseable text,
 * and rereading after the file on disk is replaced or removed.
 */
#include "platform/HiveRegistryReader.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Holds a key with no default value (open), a key with one value of each data form plus a command
// subkey, and a CLSID key; the rows below name these keys and values.
const char* const kHive = "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_CLASSES_ROOT\\*\\shell\\open]\n"
                          "[HKEY_CLASSES_ROOT\\*\\shell\\Edit]\n"
                          "@=\"Edit with &Pad\"\n"
                          "\"MUIVerb\"=\"@shell32.dll,-31\"\n"
                          "\"Count\"=dword:ffffffff\n"
                          "\"Big\"=hex(b):02,00,00,00,01,00,00,00\n"
                          "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"
                          "\"One\"=hex(7):61,00,00,00,00,00\n"
                          "\"Two\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
                          "\"Raw\"=hex:41,00\n"
                          "[HKEY_CLASSES_ROOT\\*\\shell\\Edit\\command]\n"
                          "@=\"pad.exe \\\"%1\\\"\"\n"
                          "[HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000001}]\n"
                          "@=\"Archiver Shell Extension\"\n";

// QSaveFile writes to a temporary file and commit() renames it over path, so the reader only ever
// sees a whole file; returns false if opening, a short write or the commit fails.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

class TestHiveReader : public QObject {
    Q_OBJECT
private slots:
    void readsKeysAndValues_data();
    void readsKeysAndValues();
    void navigatesGroups();
    void missingKeysGiveEmptyViews();
    void reloadsWhenTheFileChanges();
};

void TestHiveReader::readsKeysAndValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QString edit = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Edit");
    // "." names the default value, the one written as @ in the file.
    QTest::newRow("default") << edit << "."
                             << "Edit with &Pad";
    QTest::newRow("named, other case") << edit << "muiverb"
                                       << "@shell32.dll,-31";
    // dword:ffffffff comes back as "-1", so a dword is reported as a signed 32-bit number.
    QTest::newRow("dword as a signed number") << edit << "Count"
                                              << "-1";
    // The eight little-endian bytes 02,00,00,00,01,00,00,00 give 1 × 2^32 + 2 = 4294967298.
    QTest::newRow("qword") << edit << "Big"
                           << "4294967298";
    QTest::newRow("expandable, unexpanded") << edit << "Path"
                                            << "%A%";
    // A hex(7) list with one string gives that string, while a list of two strings and binary data
    // both give an empty string.
    QTest::newRow("list of one string") << edit << "One"
                                        << "a";
    QTest::newRow("list of two strings") << edit << "Two"
                                         << "";
    QTest::newRow("binary") << edit << "Raw"
                            << "";
    QTest::newRow("missing value") << edit << "Nothing"
                                   << "";
    // The key exists but has no @ line, so the default value reads as empty rather than failing.
    QTest::newRow("no default value") << "HKEY_CLASSES_ROOT\\*\\shell\\open"
                                      << "."
                                      << "";
    // The short root "hkcr" and a lower-case "clsid" still resolve to the key written in full.
    QTest::newRow("short root, other case") << "hkcr\\clsid\\{00000000-0000-0000-0000-000000000001}"
                                            << "."
                                            << "Archiver Shell Extension";
}

void TestHiveReader::readsKeysAndValues() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const auto reader = HiveRegistryReader::fromText(QString::fromUtf8(kHive));
    // open is used without a null check, because every row, even one for a missing value, is
    // expected to give a view.
    QCOMPARE(reader->open(key)->value(name), expected);
}

void TestHiveReader::navigatesGroups() {
    const auto reader = HiveRegistryReader::fromText(QString::fromUtf8(kHive));
    const auto root = reader->open("HKEY_CLASSES_ROOT");
    QCOMPARE(root->childGroups(), QStringList({"*", "CLSID"}));
    const auto shell = reader->open("HKEY_CLASSES_ROOT\\*\\shell");
    // Listed as the registry lists them, sorted without regard to case, whatever the file's order.
    QCOMPARE(shell->childGroups(), QStringList({"Edit", "open"}));
    // Group names match without regard to case: "edit" enters "Edit".
    shell->beginGroup("edit");
    QCOMPARE(shell->value("."), QStringLiteral("Edit with &Pad"));
    QCOMPARE(shell->childGroups(), QStringList({"command"}));
    shell->beginGroup("command");
    QCOMPARE(shell->value("."), QStringLiteral("pad.exe \"%1\""));
    shell->endGroup();
    shell->endGroup();
    // After two endGroup calls the view is back at shell, which has no default value.
    QCOMPARE(shell->value("."), QString());
    shell->beginGroup("missing");
    QVERIFY(shell->childGroups().isEmpty());
    shell->beginGroup("deeper");
    QCOMPARE(shell->value("."), QString());
    shell->endGroup();
    shell->endGroup();
    QCOMPARE(shell->childGroups(), QStringList({"Edit", "open"}));
}

void TestHiveReader::missingKeysGiveEmptyViews() {
    const auto reader = HiveRegistryReader::fromText(QString::fromUtf8(kHive));
    // A missing middle key, an empty path, an empty component and a root that the hive does not
    // hold.
    for (const QString& path : {QStringLiteral("HKEY_CLASSES_ROOT\\Nope\\shell"), QStringLiteral(""),
                                QStringLiteral("HKEY_CLASSES_ROOT\\\\*"), QStringLiteral("HKEY_USERS")}) {
        const auto view = reader->open(path);
        QVERIFY(view->childGroups().isEmpty());
        QCOMPARE(view->value("."), QString());
    }
    // Text that does not parse gives an empty registry, not half of one.
    const auto broken = HiveRegistryReader::fromText(QString::fromUtf8(kHive) + "\"late\"=oops\n");
    QVERIFY(broken->open("HKEY_CLASSES_ROOT")->childGroups().isEmpty());
    // A file that cannot be read gives an empty registry; open is called through const_cast
    // because the object is declared const.
    const HiveRegistryReader noFile(QStringLiteral("/nonexistent/dir/HKEY_CLASSES_ROOT.reg"));
    QVERIFY(const_cast<HiveRegistryReader&>(noFile).open("HKEY_CLASSES_ROOT")->childGroups().isEmpty());
}

void TestHiveReader::reloadsWhenTheFileChanges() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString hive = dir.filePath("HKEY_CLASSES_ROOT.reg");
    const QByteArray header("Windows Registry Editor Version 5.00\n\n");
    QVERIFY(writeFile(hive, header + "[HKEY_CLASSES_ROOT\\a]\n@=\"one\"\n"));
    HiveRegistryReader reader(hive);
    const auto before = reader.open("HKEY_CLASSES_ROOT\\a");
    QCOMPARE(before->value("."), QStringLiteral("one"));

    // Same size, replaced by rename as the stand-in does it.
    QVERIFY(writeFile(hive, header + "[HKEY_CLASSES_ROOT\\a]\n@=\"two\"\n"));
    QCOMPARE(reader.open("HKEY_CLASSES_ROOT\\a")->value("."), QStringLiteral("two"));
    QCOMPARE(before->value("."), QStringLiteral("one")); // an open view keeps its snapshot

    // A hive that stops parsing keeps the last good contents.
    QVERIFY(writeFile(hive, header + "[HKEY_CLASSES_ROOT\\a\n"));
    QCOMPARE(reader.open("HKEY_CLASSES_ROOT\\a")->value("."), QStringLiteral("two"));

    QVERIFY(writeFile(hive, header + "[HKEY_CLASSES_ROOT\\b]\n"));
    QCOMPARE(reader.open("HKEY_CLASSES_ROOT")->childGroups(), QStringList({"b"}));
    // Unlike a file that stops parsing, a removed file empties the registry instead of keeping the
    // last contents.
    QVERIFY(QFile::remove(hive));
    QVERIFY(reader.open("HKEY_CLASSES_ROOT")->childGroups().isEmpty());
}

QTEST_GUILESS_MAIN(TestHiveReader)
#include "tst_hive_reader.moc"
