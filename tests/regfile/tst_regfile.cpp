/*
 * Tests the regfile library. It covers parsing .reg bytes into a KeyTree (loadTree, loadTreeFile,
 * readDocument with merge, and mergeBytes), writing trees and values back (exportBytes,
 * valueLineText), the case-insensitive key tree, scope checks of import files against an allowed
 * key path, and SectionIndex lookups of a key's section inside an exported file. Helpers build
 * UTF-16 input with a byte order mark (utf16le) and flatten a tree into one string (dump), so a
 * whole tree is checked with a single QCOMPARE. Several tests round-trip: they export, load again,
 * and expect equal dumps and byte-identical output.
 */
#include "regfile/RegParser.h"
#include "regfile/RegScope.h"
#include "regfile/RegTree.h"
#include "regfile/RegWriter.h"
#include "regfile/SectionIndex.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace regfile;

namespace {

// Starts with the byte order mark (ff fe for little-endian, fe ff for big-endian) and then writes
// each UTF-16 unit's two bytes in that order; a character outside the BMP is two units. Example:
// "A" gives ff fe 41 00.
QByteArray utf16le(const QString& text, bool bigEndian = false) {
    QByteArray bytes = bigEndian ? QByteArray("\xfe\xff", 2) : QByteArray("\xff\xfe", 2);
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff);
        const char high = char(c.unicode() >> 8);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

// Gives lower-case hex digits with no separators, the form the expected strings use.
QString hexOf(const QByteArray& data) {
    return QString::fromLatin1(data.toHex());
}
// Gives the hex of the bytes the library produces for a string value, so expected data never
// spells out the string encoding by hand.
QString sz(const QString& text) {
    return hexOf(stringData(text));
}

// One line per key and value, so a whole tree compares as one readable string.
void dumpKey(const Key& key, const QString& path, QStringList* out) {
    // Writes "[path]", then one "  name type hex" line per value with @ for an empty name, then
    // recurses into the subkeys in the order the key holds them.
    out->append(QStringLiteral("[%1]").arg(path));
    for (const Value& v : key.values())
        out->append(QStringLiteral("  %1 %2 %3")
                        .arg(v.name.isEmpty() ? QStringLiteral("@") : v.name)
                        .arg(v.type)
                        .arg(hexOf(v.data)));
    for (const auto& child : key.subkeys())
        dumpKey(*child, path + QLatin1Char('\\') + child->name(), out);
}

// Starts from the subkeys of tree.top(), so each root key's name is its whole path.
QString dump(const KeyTree& tree) {
    QStringList lines;
    for (const auto& root : tree.top().subkeys())
        dumpKey(*root, root->name(), &lines);
    return lines.join(QLatin1Char('\n'));
}

const QString kV5 = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");

// Parses the text as UTF-8 and logs the parse error on failure, so a failing QVERIFY shows why the
// load failed.
bool load(const QString& text, KeyTree* tree) {
    ParseError error;
    const bool ok = loadTree(text.toUtf8(), tree, &error);
    if (!ok)
        qWarning() << error.toString();
    return ok;
}

} // namespace

class TestRegFile : public QObject {
    Q_OBJECT
private slots:
    void parsesEveryValueForm_data();
    void parsesEveryValueForm();
    void acceptsEveryEncoding_data();
    void acceptsEveryEncoding();
    void mergeHonoursDeletionsAndCase();
    void rejectsMalformedInput_data();
    void rejectsMalformedInput();
    void readsFilesInPieces_data();
    void readsFilesInPieces();
    void writesTheExportForm();
    void wrapsHexLikeTheSystemExport_data();
    void wrapsHexLikeTheSystemExport();
    void keepsAwkwardDataOnRoundTrip();
    void roundTripsARandomTree();
    void treeLookupsIgnoreCaseAndSortSubkeys();
    void scopeCheck_data();
    void scopeCheck();
    void scopeCheckOfFiles();
    void sectionIndexFindsEverySubtree_data();
    void sectionIndexFindsEverySubtree();
};

void TestRegFile::parsesEveryValueForm_data() {
    QTest::addColumn<QString>("valueLines");
    QTest::addColumn<QString>("expected");
    const QString k = QStringLiteral("[HKEY_CLASSES_ROOT\\k]\n");
    // Each row's lines are placed under [HKEY_CLASSES_ROOT\k]; expected is the dump from that
    // key's header on.
    QTest::newRow("default string") << "@=\"Open\"" << k + "  @ 1 " + sz("Open");
    QTest::newRow("escapes") << R"("a\\b"="C:\\x \"q\"")" << k + "  a\\b 1 " + sz(R"(C:\x "q")");
    // An empty name is the default value, and empty string data still holds two zero bytes, its
    // terminator.
    QTest::newRow("empty name is the default") << "\"\"=\"\"" << k + "  @ 1 0000";
    // dword:0000010a is stored little-endian as 0a 01 00 00.
    QTest::newRow("dword") << "\"n\"=dword:0000010a" << k + "  n 4 0a010000";
    // The type word is matched in any case, and a short dword is read as a number, so ff becomes
    // ff 00 00 00.
    QTest::newRow("short dword, any case") << "\"n\"=DWORD:ff" << k + "  n 4 ff000000";
    QTest::newRow("binary") << "\"b\"=hex:01,a2,FF" << k + "  b 3 01a2ff";
    QTest::newRow("empty binary") << "\"b\"=hex:" << k + "  b 3 ";
    QTest::newRow("none") << "\"z\"=hex(0):" << k + "  z 0 ";
    QTest::newRow("expandable") << "\"e\"=hex(2):25,00,41,00,25,00,00,00" << k + "  e 2 2500410025000000";
    QTest::newRow("multi string") << "\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00"
                                  << k + "  m 7 61000000620000000000";
    QTest::newRow("qword") << "\"q\"=hex(b):01,00,00,00,00,00,00,00" << k + "  q 11 0100000000000000";
    // The number in hex(...) is hexadecimal: 0x100000 is 1048576.
    QTest::newRow("unusual type number") << "\"t\"=hex(100000):01" << k + "  t 1048576 01";
    // A trailing backslash continues the hex list on the next line; that line's leading spaces or
    // tab are skipped, and LF or CRLF may end the line.
    QTest::newRow("continued hex") << "\"b\"=hex:01,02,\\\n  03,\\\r\n\t04" << k + "  b 3 01020304";
    QTest::newRow("blanks and comments") << "  ; note\n\n\"a\" = \"x\" ; trailing\n@ =dword:1 ;c"
                                         << k + "  a 1 " + sz("x") + "\n  @ 4 01000000";
    // "A" matches "a" without regard to case, so the type and data change but the value keeps its
    // first name and its place before "b".
    QTest::newRow("later value replaces in place")
        << "\"a\"=\"1\"\n\"b\"=\"2\"\n\"A\"=dword:2" << k + "  a 4 02000000\n  b 1 " + sz("2");
    QTest::newRow("value deletion") << "\"a\"=\"1\"\n\"b\"=\"2\"\n\"A\"=-" << k + "  b 1 " + sz("2");
    // Only the last "]" closes the header, so "a]b" is the key's name.
    QTest::newRow("key name with bracket")
        << "[HKEY_CLASSES_ROOT\\k\\a]b]\n@=\"v\""
        << "[HKEY_CLASSES_ROOT\\k]\n[HKEY_CLASSES_ROOT\\k\\a]b]\n  @ 1 " + sz("v");
}

void TestRegFile::parsesEveryValueForm() {
    QFETCH(QString, valueLines);
    QFETCH(QString, expected);
    KeyTree tree;
    // Both the root and k get their own sections, so every dump starts with "[HKEY_CLASSES_ROOT]"
    // and then k.
    QVERIFY(load(kV5 + "[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\k]\n" + valueLines + "\n", &tree));
    QCOMPARE(dump(tree), "[HKEY_CLASSES_ROOT]\n" + expected);
}

void TestRegFile::acceptsEveryEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The same content in every form that import accepts; REGEDIT4 spells string data of hex(2)
    // in 8-bit characters.
    const QString body = QString::fromUtf8("[HKEY_CLASSES_ROOT\\Ä\\shell]\n@=\"Öffnen € \\\\ 😀\"\n");
    const QString v5 = QStringLiteral("Windows Registry Editor Version 5.00\n\n") + body +
                       QStringLiteral("\"e\"=hex(2):41,00,00,00\n");
    // REGEDIT4 gives hex(2) data as 8-bit characters: 41,00 is "A" and its terminator, and it must
    // load as the same bytes 41000000 that the 5.00 line gives.
    const QString r4 = QStringLiteral("REGEDIT4\n\n") + body + QStringLiteral("\"e\"=hex(2):41,00\n");
    QString crlf = v5;
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QTest::newRow("UTF-16LE, CRLF") << utf16le(crlf);
    QTest::newRow("UTF-16BE") << utf16le(v5, true);
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf") + v5.toUtf8();
    QTest::newRow("UTF-8, CRLF") << crlf.toUtf8();
    QTest::newRow("REGEDIT4") << r4.toUtf8();
    // trimmed() removes the final line feed.
    QTest::newRow("REGEDIT4 without final line end") << r4.trimmed().toUtf8();
}

void TestRegFile::acceptsEveryEncoding() {
    QFETCH(QByteArray, bytes);
    KeyTree tree;
    ParseError error;
    QVERIFY2(loadTree(bytes, &tree, &error), qPrintable(error.toString()));
    const QString root = QString::fromUtf8("HKEY_CLASSES_ROOT\\Ä");
    QCOMPARE(dump(tree), "[HKEY_CLASSES_ROOT]\n[" + root + "]\n[" + root + "\\shell]\n  @ 1 " +
                             sz(QString::fromUtf8("Öffnen € \\ 😀")) + "\n  e 2 41000000");
}

// Checks that a parsed Document merged into a tree and a direct mergeBytes on an exported copy
// give the same tree.
void TestRegFile::mergeHonoursDeletionsAndCase() {
    KeyTree tree;
    QVERIFY(load(
        kV5 + "[HKEY_CLASSES_ROOT\\Foo\\shell\\open]\n@=\"Open\"\n[HKEY_CLASSES_ROOT\\Foo\\shell\\edit]\n"
              "[HKEY_CLASSES_ROOT\\Bar]\n\"Keep\"=\"1\"\n\"Drop\"=\"2\"\n",
        &tree));
    Document doc;
    ParseError error;
    // Short root name, other case, a deletion, a value deletion and a new value.
    QVERIFY(readDocument((kV5 + "[-hkcr\\foo\\SHELL\\open]\n[HKCR\\FOO\\shell\\Print]\n@=\"Print\"\n"
                                "[HKEY_CLASSES_ROOT\\bar]\n\"drop\"=-\n\"New\"=dword:1\n[-HKCR\\Missing]\n")
                             .toUtf8(),
                         &doc, &error));
    // The two-pass import gives the same result, and nothing at all for a file that fails late.
    KeyTree twoPass;
    // twoPass is loaded from the export of tree before the merge, so both trees start equal.
    QVERIFY(loadTree(exportBytes(tree), &twoPass, &error));
    merge(tree, doc);
    const QString before = dump(twoPass);
    QVERIFY(!mergeBytes(twoPass, (kV5 + "[-HKCR\\Foo]\n[HKCR\\New]\n\"a\"=oops\n").toUtf8(), &error));
    QCOMPARE(error.line, 5);
    QCOMPARE(dump(twoPass), before);
    QVERIFY(mergeBytes(twoPass,
                       utf16le(kV5 + "[-hkcr\\foo\\SHELL\\open]\r\n[HKCR\\FOO\\shell\\Print]\r\n"
                                     "@=\"Print\"\r\n[HKEY_CLASSES_ROOT\\bar]\r\n\"drop\"=-\r\n"
                                     "\"New\"=dword:1\r\n[-HKCR\\Missing]\r\n"),
                       &error));
    QCOMPARE(dump(twoPass), dump(tree));
    // open is gone but shell stays; Print joins Foo's shell under the existing spelling "Foo";
    // "drop"=- removes Drop; deleting Missing, which does not exist, is not an error; edit sorts
    // before Print without regard to case.
    QCOMPARE(dump(tree), QStringLiteral("[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\Bar]\n  Keep 1 ") +
                             sz("1") +
                             "\n  New 4 01000000\n[HKEY_CLASSES_ROOT\\Foo]\n"
                             "[HKEY_CLASSES_ROOT\\Foo\\shell]\n[HKEY_CLASSES_ROOT\\Foo\\shell\\edit]\n"
                             "[HKEY_CLASSES_ROOT\\Foo\\shell\\Print]\n  @ 1 " +
                             sz("Print"));
}

void TestRegFile::rejectsMalformedInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("fragment");
    const QByteArray h = kV5.toUtf8(); // two lines
    QTest::newRow("empty file") << QByteArray() << 0 << "no header";
    QTest::newRow("no header") << QByteArray("[HKEY_CLASSES_ROOT\\a]\n") << 1 << "does not begin with";
    QTest::newRow("header typo") << QByteArray("Windows Registry Editor Version 5.0\n") << 1
                                 << "does not begin";
    // The short root HKCR is accepted, so these rows fail only for the reason named in the
    // fragment.
    QTest::newRow("missing bracket") << h + "[HKCR\\a\n" << 3 << "does not end with";
    QTest::newRow("empty component") << h + "[HKCR\\\\a]\n" << 3 << "invalid key path";
    QTest::newRow("trailing backslash") << h + "[HKCR\\a\\]\n" << 3 << "invalid key path";
    QTest::newRow("empty deletion") << h + "[-]\n" << 3 << "invalid key path";
    QTest::newRow("value before key") << h + "\"a\"=\"b\"\n" << 3 << "before the first";
    QTest::newRow("unterminated string") << h + "[HKCR\\a]\n\"a\"=\"b\n" << 4 << "missing closing quote";
    QTest::newRow("quote inside name") << h + "[HKCR\\a]\n\"a=\"b\"\n" << 4 << "expected \"=\"";
    QTest::newRow("unknown escape") << h + "[HKCR\\a]\n\"a\"=\"C:\\x\"\n" << 4 << "unknown escape";
    // Nine hex digits, one more than a dword's eight.
    QTest::newRow("dword too long") << h + "[HKCR\\a]\n\"a\"=dword:123456789\n" << 4 << "1 to 8";
    QTest::newRow("dword empty") << h + "[HKCR\\a]\n\"a\"=dword:\n" << 4 << "1 to 8";
    QTest::newRow("bad hex byte") << h + "[HKCR\\a]\n\"a\"=hex:zz\n" << 4 << "invalid hex byte";
    // Three digits are read as one byte followed by a stray digit, so the parser expects a comma.
    QTest::newRow("three hex digits") << h + "[HKCR\\a]\n\"a\"=hex:123\n" << 4 << "expected \",\"";
    QTest::newRow("hex ends with comma") << h + "[HKCR\\a]\n\"a\"=hex:01,\n" << 4 << "ends with a comma";
    QTest::newRow("continuation past end") << h + "[HKCR\\a]\n\"a\"=hex:01,\\" << 4 << "past the end";
    QTest::newRow("fault on continuation line") << h + "[HKCR\\a]\n\"a\"=hex:01,\\\n  02,,03\n"
                                                << 5 << "invalid hex byte";
    QTest::newRow("text after value") << h + "[HKCR\\a]\n\"a\"=\"b\" x\n" << 4 << "after the value";
    QTest::newRow("stray line") << h + "[HKCR\\a]\nfoo=bar\n" << 4 << "unexpected text";
    QTest::newRow("value under deleted key") << h + "[-HKCR\\a]\n\"a\"=\"b\"\n" << 4 << "deletes";
    QTest::newRow("unknown data") << h + "[HKCR\\a]\n\"a\"=str:x\n" << 4 << "unrecognised";
    QTest::newRow("bad type") << h + "[HKCR\\a]\n\"a\"=hex(zz):00\n" << 4 << "invalid value type";
    QTest::newRow("missing data") << h + "[HKCR\\a]\n\"a\"=\n" << 4 << "missing value data";
    // 600 components exceed the parser's nesting limit.
    QTest::newRow("nested too deep") << h + "[HKCR" + QByteArray("\\a").repeated(600) + "]\n"
                                     << 3 << "nested more than";
    QTest::newRow("invalid UTF-8") << h + "[HKCR\\a]\n\"a\"=\"\xff\"\n" << 4 << "UTF-8";
    // An odd number of bytes after a UTF-16 byte order mark fails before any line is read, so the
    // line is 0.
    QTest::newRow("odd UTF-16") << QByteArray("\xff\xfe\x41", 3) << 0 << "UTF-16";
    QTest::newRow("fault after good sections")
        << h + "[HKCR\\a]\n\"x\"=\"1\"\n[HKCR\\b]\n\"y\"=dword:1\n\"z\"=bad\n"
        << 7 << "unrecognised";
}

void TestRegFile::rejectsMalformedInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, fragment);
    KeyTree tree;
    ParseError error;
    QVERIFY(!loadTree(bytes, &tree, &error));
    QCOMPARE(error.line, line);
    QVERIFY2(error.message.contains(fragment), qPrintable(error.message));
    // A failed load leaves the tree with no root keys at all.
    QVERIFY2(tree.top().subkeys().empty(), "a failed load must not leave half a tree");
    Document doc;
    // readDocument rejects the same bytes and leaves the document with no keys.
    QVERIFY(!readDocument(bytes, &doc, &error));
    QVERIFY(doc.keys.empty());
}

void TestRegFile::readsFilesInPieces_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("errorLine");    // 0: the file parses
    QTest::addColumn<QString>("treeDump"); // when set, what the file must load as
    // A 300-byte binary value needs many continuation lines, and a 3000-character string is one
    // long line that spans many read pieces.
    KeyTree awkward;
    Key* key = awkward.createPath(u"HKEY_CLASSES_ROOT\\*\\shell\\Long \"quoted\" name");
    key->setValue(u"a \"long\" value name", TypeBinary, QByteArray(300, '\x5a')); // many continuations
    key->setValue(u"", TypeString, stringData(QString(3000, QLatin1Char('x'))));  // one line over many pieces
    key->setValue(u"😀", TypeExpandString, stringData(u"%PATH%"));
    awkward.createPath(u"HKEY_CLASSES_ROOT\\Ä\\b")->setValue(u"n", TypeDword, QByteArray("\1\0\0\0", 4));
    QTest::newRow("export form") << exportBytes(awkward) << 0 << QString();
    // UTF-16 units whose bytes look like a line feed, carriage return or backslash to a byte search.
    KeyTree lookalikes;
    const QString tricky = QString::fromUtf16(u"\u0A5C\u5C0A\u0A0A\u5C5C\u0D0A\u0A0D");
    Key* trickyKey = lookalikes.createPath(QString("HKEY_CLASSES_ROOT\\%1\\shell\\%1").arg(tricky));
    trickyKey->setValue(tricky, TypeString, stringData(tricky + "\\" + tricky));
    QTest::newRow("byte look-alikes of line ends and backslashes")
        << exportBytes(lookalikes) << 0 << dump(lookalikes);
    // A UTF-16 file with LF line ends whose last line is a continuation line with no line end
    // after it.
    QTest::newRow("LF only, no final line end")
        << utf16le("Windows Registry Editor Version 5.00\n\n[HKCR\\a]\n\"x\"=hex:01,\\\n  02") << 0
        << QString();
    QTest::newRow("fault after a continuation")
        << utf16le(kV5 + "[HKCR\\a]\r\n\"x\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n") << 6 << QString();
    // An appended zero byte makes the UTF-16 length odd; -1 marks a failure whose line is not
    // compared with a fixed number.
    QTest::newRow("odd length") << utf16le(kV5 + "[HKCR\\a]\r\n").append('\0') << -1 << QString();
    QTest::newRow("UTF-8 is read whole")
        << QByteArray("REGEDIT4\n\n[HKCR\\a]\n@=\"\xc3\x84\"\n") << 0 << QString();
}

// Reading the file in pieces (down to one character) gives exactly what parsing the bytes gives.
void TestRegFile::readsFilesInPieces() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, errorLine);
    QFETCH(QString, treeDump);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("hive.reg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    KeyTree expected;
    ParseError expectedError;
    // Parsing the whole byte array sets the result that every chunked read must match.
    const bool ok = loadTree(bytes, &expected, &expectedError);
    QCOMPARE(ok, errorLine == 0);
    if (errorLine > 0)
        QCOMPARE(expectedError.line, errorLine);
    if (!treeDump.isEmpty())
        QCOMPARE(dump(expected), treeDump);
    // Chunks of 2 bytes are single UTF-16 units, chunks of 3 and 5 split units across reads, and 1
    // << 20 reads the file in one piece.
    for (const qint64 chunk : {2, 3, 5, 64, 1000, 1 << 20}) {
        KeyTree tree;
        ParseError error;
        QCOMPARE(loadTreeFile(path, &tree, &error, chunk), ok);
        QCOMPARE(dump(tree), dump(expected));
        QCOMPARE(error.line, expectedError.line);
        // The message must be empty exactly when the load succeeds.
        QCOMPARE(error.message.isEmpty(), ok);
    }
    KeyTree none;
    ParseError error;
    // A file that does not exist fails, and a directory fails with a message that says it is not a
    // regular file.
    QVERIFY(!loadTreeFile(dir.filePath("missing.reg"), &none, &error));
    QVERIFY(!loadTreeFile(dir.path(), &none, &error));
    QVERIFY(error.message.contains("not a regular file"));
}

void TestRegFile::writesTheExportForm() {
    KeyTree tree;
    // REGEDIT4 input in UTF-8 goes in; the checks below expect a 5.00 export in UTF-16LE with CRLF
    // line ends.
    QVERIFY(
        load(QStringLiteral("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\*\\shell\\Foo]\n\"MUIVerb\"=\"Say \\\"hi\\\"\"\n"
                            "@=\"C:\\\\bin\\\\foo.exe\"\n\"Flags\"=dword:2a\n\"Data\"=hex:00,01\n"
                            "[HKEY_CLASSES_ROOT\\*\\shell\\Foo\\command]\n@=\"foo \\\"%1\\\"\"\n"
                            "[HKEY_CLASSES_ROOT\\*\\shell\\Bar]\n"),
             &tree));
    // Each section ends with a blank line, a dword is padded to eight digits, and a subkey's
    // section follows its parent's values.
    const QString foo = QStringLiteral("[HKEY_CLASSES_ROOT\\*\\shell\\Foo]\r\n"
                                       "\"MUIVerb\"=\"Say \\\"hi\\\"\"\r\n"
                                       "@=\"C:\\\\bin\\\\foo.exe\"\r\n"
                                       "\"Flags\"=dword:0000002a\r\n"
                                       "\"Data\"=hex:00,01\r\n"
                                       "\r\n"
                                       "[HKEY_CLASSES_ROOT\\*\\shell\\Foo\\command]\r\n"
                                       "@=\"foo \\\"%1\\\"\"\r\n"
                                       "\r\n");
    // Every ancestor gets a section of its own, and siblings are sorted, so Bar comes before Foo.
    const QString all = kV5 +
                        "[HKEY_CLASSES_ROOT]\r\n\r\n[HKEY_CLASSES_ROOT\\*]\r\n\r\n"
                        "[HKEY_CLASSES_ROOT\\*\\shell]\r\n\r\n[HKEY_CLASSES_ROOT\\*\\shell\\Bar]\r\n\r\n" +
                        foo;
    QCOMPARE(exportBytes(tree), utf16le(all));
    // find ignores case and accepts the short root.
    const Key* key = tree.find(u"hkcr\\*\\SHELL\\foo");
    QVERIFY(key);
    // Exporting one key writes the header, that key and its subtree, with no ancestors.
    QCOMPARE(exportBytes(*key), utf16le(kV5 + foo));
    // An empty tree exports as the header alone.
    QCOMPARE(exportBytes(KeyTree()), utf16le(kV5));
}

void TestRegFile::wrapsHexLikeTheSystemExport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Bytes 00, 01, 02, ...; lines end once they hold 77 characters (78 with the backslash).
    QTest::newRow("two lines")
        << "ShellState" << quint32(TypeBinary) << 36
        << "\"ShellState\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,"
           "\\\r\n  14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23";
    // "Settings" makes a 15-character prefix, so 20 bytes reach only 75 characters; a 21st byte is
    // added and the line ends at 78 before the backslash.
    QTest::newRow("prefix a multiple of three")
        << "Settings" << quint32(TypeBinary) << 30
        << "\"Settings\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,"
           "11,12,13,14,\\\r\n  15,16,17,18,19,1a,1b,1c,1d";
    // Even a single last byte goes onto a continuation line of its own.
    QTest::newRow("one byte left over")
        << "ShellState" << quint32(TypeBinary) << 21
        << "\"ShellState\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,"
           "11,12,13,\\\r\n  14";
    // Continuation lines start with two spaces and wrap at the same length: "  " plus 25 bytes is
    // 77.
    QTest::newRow("three lines")
        << "B" << quint32(TypeBinary) << 60
        << "\"B\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,"
           "\\\r\n  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,"
           "2f,\\\r\n  30,31,32,33,34,35,36,37,38,39,3a,3b";
    QTest::newRow("default value")
        << "" << quint32(TypeBinary) << 25
        << "@=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,"
           "17,\\\r\n  18";
    QTest::newRow("typed")
        << "P" << quint32(TypeExpandString) << 23
        << "\"P\"=hex(2):00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,"
           "\\\r\n  16";
    // The name and prefix already take 87 characters, yet the first line still takes one byte
    // before it wraps.
    QTest::newRow("long name keeps one byte")
        << QString(80, QLatin1Char('x')) << quint32(TypeBinary) << 3
        << "\"" + QString(80, QLatin1Char('x')) + "\"=hex:00,\\\r\n  01,02";
    // Eight bytes after an 11-character prefix make 35 characters, so there is no wrap and the
    // last byte has no comma.
    QTest::newRow("qword") << "Q" << quint32(TypeQword) << 8 << "\"Q\"=hex(b):00,01,02,03,04,05,06,07";
    QTest::newRow("empty") << "E" << quint32(TypeBinary) << 0 << "\"E\"=hex:";
}

void TestRegFile::wrapsHexLikeTheSystemExport() {
    QFETCH(QString, name);
    QFETCH(quint32, type);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data.append(char(i));
    const Value value{name, type, data};
    QCOMPARE(valueLineText(value), expected);
    // And the wrapped form reads back to the same bytes.
    KeyTree tree;
    // Reading back under the short root must give the same bytes.
    QVERIFY(load(kV5 + "[HKCR\\k]\r\n" + expected + "\r\n", &tree));
    QCOMPARE(tree.find(u"HKCR\\k")->values().front(), value);
}

void TestRegFile::keepsAwkwardDataOnRoundTrip() {
    KeyTree tree;
    // The key name holds "]", quotes, ";", "=" and "@", and the backslash makes sub a child key of
    // that awkward key.
    Key* key = tree.createPath(u"HKEY_CLASSES_ROOT\\we]ird \"key\"; =@\\sub");
    QVERIFY(key);
    key->setValue(u"line\"break", TypeString, stringData(u"a\r\nb"));   // cannot be a quoted string
    key->setValue(u"no terminator", TypeString, QByteArray("a\0b", 3)); // odd size
    key->setValue(u"nothing", TypeString, QByteArray());
    key->setValue(u"inner nul", TypeString, stringData(QStringView(u"a\0b", 3)));
    // Three bytes for a dword cannot be written as dword:, so this value also has to survive the
    // round trip.
    key->setValue(u"short dword", TypeDword, QByteArray("\1\2\3", 3));
    // A value literally named "@" is kept apart from the default value, whose name is empty.
    key->setValue(u"@", TypeString, stringData(u"named at"));
    key->setValue(u"", TypeString, stringData(u"default"));
    // Backslashes and a quote inside the data must be escaped and then read back unchanged.
    key->setValue(u"back\\slash", TypeString, stringData(u"C:\\\\server\\\""));
    key->setValue(u"surrogates 😀", TypeString, stringData(u"😀"));
    const QByteArray written = exportBytes(tree);
    KeyTree reread;
    ParseError error;
    QVERIFY2(loadTree(written, &reread, &error), qPrintable(error.toString()));
    QCOMPARE(dump(reread), dump(tree));
    // Tree equality must agree with the dumps.
    QVERIFY(reread == tree);
    // Exporting the reloaded tree gives the same bytes, so the writer's output depends only on the
    // tree.
    QCOMPARE(exportBytes(reread), written);
}

void TestRegFile::roundTripsARandomTree() {
    // A fixed seed builds the same tree on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    // Letters that .reg syntax treats as special, non-ASCII letters, a tab and a surrogate pair.
    const QString alphabet = QString::fromUtf8("abcXYZ019 _-.[]@=;\"{}()&*Äöß€😀\t");
    auto name = [&](int minLength) {
        QString s;
        const int length = minLength + int(random.bounded(12));
        // A picked high surrogate brings its low partner, and a picked low surrogate is removed
        // again, so no lone surrogate is formed; a pair can take the length one past the target.
        while (s.size() < length) {
            const int i = int(random.bounded(alphabet.size()));
            s.append(alphabet[i]);
            if (alphabet[i].isHighSurrogate())
                s.append(alphabet[i + 1]);
            else if (alphabet[i].isLowSurrogate())
                s.chop(1);
        }
        return s;
    };
    KeyTree tree;
    std::vector<Key*> keys{tree.createPath(u"HKEY_CLASSES_ROOT")};
    for (int i = 0; i < 400; ++i) {
        Key* parent = keys[random.bounded(quint32(keys.size()))];
        // ensureSubkey returns the existing key when the name matches one already there, so keys
        // may hold the same key twice; that only changes how often it is picked.
        Key* key = parent->ensureSubkey(name(1));
        keys.push_back(key);
        const int values = int(random.bounded(5));
        for (int v = 0; v < values; ++v) {
            // Types 0 to 12; string types get real string data, a dword always gets 4 bytes, and
            // every other type gets 0 to 119 random bytes.
            const quint32 type = random.bounded(13);
            QByteArray data;
            if (type == TypeString || type == TypeExpandString) {
                data = stringData(name(0));
            } else {
                const int size = type == TypeDword ? 4 : int(random.bounded(120));
                for (int b = 0; b < size; ++b)
                    data.append(char(random.bounded(256)));
            }
            // About one value in four is the default value; a repeated name replaces the earlier
            // value.
            key->setValue(random.bounded(4) == 0 ? QString() : name(1), type, data);
        }
    }
    const QByteArray written = exportBytes(tree);
    KeyTree reread;
    ParseError error;
    QVERIFY2(loadTree(written, &reread, &error), qPrintable(error.toString()));
    QCOMPARE(dump(reread), dump(tree));
    QCOMPARE(exportBytes(reread), written);
}

void TestRegFile::treeLookupsIgnoreCaseAndSortSubkeys() {
    KeyTree tree;
    Key* root = tree.createPath(u"HKCR");
    // The short root is stored under its full name.
    QCOMPARE(root->name(), QStringLiteral("HKEY_CLASSES_ROOT"));
    // Enough subkeys and values that lookups go through the index.
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Näme%1").arg(i, 2, 10, QLatin1Char('0'));
    // Creating the keys in reverse order shows that subkeys are sorted rather than kept in
    // creation order.
    std::reverse(names.begin(), names.end());
    for (const QString& n : names) {
        QVERIFY(tree.createPath(QStringLiteral("HKEY_CLASSES_ROOT\\%1\\Sub").arg(n)));
        root->setValue(n, TypeString, stringData(n));
    }
    QCOMPARE(root->subkeys().size(), size_t(40));
    // Subkeys in the registry's order whatever the order of creation; values as created.
    QCOMPARE(root->subkeys().front()->name(), QStringLiteral("Näme00"));
    QCOMPARE(root->subkeys().back()->name(), QStringLiteral("Näme39"));
    // Values keep creation order, and with the list reversed Näme00 was created last.
    QCOMPARE(root->values().back().name, QStringLiteral("Näme00"));
    QCOMPARE(tree.find(u"hkey_classes_root\\NÄME07\\sUB"), tree.find(u"HKCR\\Näme07\\Sub"));
    QVERIFY(tree.find(u"HKCR\\Näme07\\Sub"));
    // createPath with another case finds the existing key, so no 41st key is added.
    QCOMPARE(tree.createPath(u"HKCR\\NÄME07")->name(), QStringLiteral("Näme07"));
    QCOMPARE(root->subkeys().size(), size_t(40));
    QVERIFY(root->value(u"näME12"));
    root->setValue(u"NÄME12", TypeDword, QByteArray(4, '\0'));
    // In the reversed list 39 down to 0, Näme12 is at 39 − 12 = 27; setValue under another case
    // changes the type but keeps that place and the stored name.
    QCOMPARE(root->values()[27].name, QStringLiteral("Näme12"));
    QCOMPARE(root->values()[27].type, quint32(TypeDword));

    // Deleting a key succeeds once and then reports false.
    QVERIFY(tree.deleteSubtree(u"HKCR\\näme20"));
    QVERIFY(!tree.deleteSubtree(u"HKCR\\näme20"));
    QVERIFY(!tree.find(u"HKCR\\Näme20\\Sub"));
    QVERIFY(tree.find(u"HKCR\\Näme21\\Sub")); // positions after the removed key still resolve
    QVERIFY(tree.find(u"HKCR\\Näme00\\Sub"));
    QVERIFY(root->removeValue(u"näme05"));
    // Removing Näme05 leaves its neighbours reachable under any case.
    QVERIFY(root->value(u"NÄME04") && root->value(u"näme06") && !root->value(u"Näme05"));

    // Unit by unit in lower case: "_" sorts before the letters, a prefix first, "Ä" as "ä".
    Key* order = tree.createPath(u"HKCR\\Order");
    const QStringList scrambled{"z", "A_B", "ä", "b", "10", "AZB", "_x", "a b", "9", "a", "Ab", "aA"};
    for (const QString& n : scrambled)
        order->ensureSubkey(n);
    QStringList listed;
    for (const auto& child : order->subkeys())
        listed << child->name();
    // "10" precedes "9" because the units are compared one by one; "_" (0x5F) sorts below
    // lower-case letters, so "A_B" comes before "aA"; "ä" comes after "z".
    QCOMPARE(listed, QStringList({"10", "9", "_x", "a", "a b", "A_B", "aA", "Ab", "AZB", "b", "z", "ä"}));
    // Case folding also covers "Ä", so the existing "ä" is returned and no key is added.
    QCOMPARE(order->ensureSubkey(u"Ä")->name(), QStringLiteral("ä"));
    QCOMPARE(order->subkeys().size(), size_t(scrambled.size()));
    QVERIFY(compareKeyNames(u"Ab", u"aB") == 0 && compareKeyNames(u"A_", u"AZ") < 0);

    // An empty path, an empty component and a trailing backslash are all invalid.
    QVERIFY(!tree.find(u""));
    QVERIFY(!tree.find(u"HKCR\\\\Näme00"));
    QVERIFY(!tree.createPath(u"HKCR\\a\\"));
}

void TestRegFile::scopeCheck_data() {
    QTest::addColumn<QString>("sections");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<bool>("ok");
    // Each row gives the sections of an import file, the allowed key path, and whether the check
    // must pass.
    const QString foo = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Foo");
    QTest::newRow("the key itself") << "[" + foo + "]\n@=\"x\"" << foo << true;
    QTest::newRow("key and subkeys") << "[" + foo + "]\n[" + foo + "\\command]\n@=\"x\"" << foo << true;
    QTest::newRow("deleting the key") << "[-" + foo + "]" << foo << true;
    QTest::newRow("other case, short root") << "[hkcr\\*\\SHELL\\foo\\Command]" << foo << true;
    QTest::newRow("short root in allowed path") << "[" + foo + "]"
                                                << "HKCR\\*\\shell\\Foo" << true;
    // Sharing a name prefix with the allowed key is not enough: FooBar is a sibling, not a subkey.
    QTest::newRow("name prefix") << "[" + foo + "Bar]" << foo << false;
    QTest::newRow("name prefix of a subkey")
        << "[" + foo + "]\n[HKEY_CLASSES_ROOT\\*\\shell\\FooBar\\x]" << foo << false;
    QTest::newRow("parent") << "[HKEY_CLASSES_ROOT\\*\\shell]" << foo << false;
    QTest::newRow("deleting a sibling")
        << "[" + foo + "]\n[-HKEY_CLASSES_ROOT\\*\\shell\\Other]" << foo << false;
    QTest::newRow("other root") << "[HKEY_LOCAL_MACHINE\\*\\shell\\Foo]" << foo << false;
    // A path that climbs out of the allowed key with ".." is refused.
    QTest::newRow("dot dot") << "[" + foo + "\\..\\..\\Bar]" << foo << false;
    // The allowed path must be below the root; the root itself allows nothing.
    QTest::newRow("allowed is the root") << "[HKEY_CLASSES_ROOT\\x]"
                                         << "HKEY_CLASSES_ROOT" << false;
    // An allowed path outside HKEY_CLASSES_ROOT is refused even when the sections match it.
    QTest::newRow("allowed outside the classes root") << "[HKEY_CURRENT_USER\\x]"
                                                      << "HKCU\\x" << false;
    QTest::newRow("allowed path malformed") << "[" + foo + "]" << foo + "\\" << false;
    // A file with no section at all fails.
    QTest::newRow("no key at all") << "" << foo << false;
    QTest::newRow("does not parse") << "[" + foo + "]\n\"a\"=oops" << foo << false;
}

void TestRegFile::scopeCheck() {
    QFETCH(QString, sections);
    QFETCH(QString, allowed);
    QFETCH(bool, ok);
    // Sections are wrapped in a UTF-16LE file with the 5.00 header, as an export writes them.
    const ScopeCheck check = checkScope(utf16le(kV5 + sections + "\r\n"), allowed);
    QCOMPARE(check.ok, ok);
    // The error text is empty exactly when the check passes.
    QCOMPARE(check.error.isEmpty(), ok);
}

void TestRegFile::scopeCheckOfFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("entry.reg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(utf16le(kV5 + "[HKEY_CLASSES_ROOT\\Directory\\shell\\Foo]\r\n@=\"Foo\"\r\n\r\n"));
    file.close();
    QVERIFY(checkFileScope(path, "HKEY_CLASSES_ROOT\\Directory\\shell\\Foo").ok);
    const ScopeCheck outside = checkFileScope(path, "HKEY_CLASSES_ROOT\\Directory\\shell\\Fo");
    QVERIFY(!outside.ok);
    QVERIFY2(outside.error.contains("line 3") && outside.error.contains("outside"),
             qPrintable(outside.error));
    // Files that are not what an export writes are refused before they are read.
    const QString allowed = "HKEY_CLASSES_ROOT\\Directory\\shell\\Foo";
    QFile huge(dir.filePath("huge.reg"));
    // resize gives a 65 MiB file without writing data; it must be refused as too large before any
    // of it is read.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(65 * 1024 * 1024)); // sparse
    huge.close();
    struct Refused {
        QString path;
        QString fragment;
    };
    // Each case pairs a path with the part of the error message expected for it.
    QList<Refused> refused = {{dir.filePath("missing.reg"), "does not exist"},
                              {dir.filePath("huge.reg"), "too large"},
                              {dir.path(), "not a regular file"}};
#ifndef Q_OS_WIN
    // A link to an endless device. Windows has no /dev/zero, and QFile::link makes a shell shortcut
    // there: an ordinary file, which is no such case.
    QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.reg")));
    refused.append({dir.filePath("zero.reg"), "not a regular file"});
#endif
    for (const auto& r : refused) {
        const ScopeCheck check = checkFileScope(r.path, allowed);
        QVERIFY(!check.ok);
        QVERIFY2(check.error.contains(r.fragment), qPrintable(check.error));
    }
}

QTEST_GUILESS_MAIN(TestRegFile)
void TestRegFile::sectionIndexFindsEverySubtree_data() {
    // cachedBlocks sets how many blocks the SectionIndex keeps in its cache.
    QTest::addColumn<int>("cachedBlocks");
    QTest::newRow("default cache") << 64;
    // Every block read evicts the one before: a scan that needs the unit before a block's first
    // byte must not go on reading the block it was scanning through a stale pointer.
    QTest::newRow("one block cached") << 1;
}

// Values full of "[" put one at the first byte of many blocks, where only the unit before tells a
// section start from text. Each key's subtree, looked up by the index, is exactly that key's export.
void TestRegFile::sectionIndexFindsEverySubtree() {
    QFETCH(int, cachedBlocks);
    KeyTree tree;
    QStringList keys;
    // 120 keys whose values grow by one character each, so section boundaries fall at many
    // different offsets within blocks.
    for (int i = 0; i < 120; ++i) {
        const QString path = QStringLiteral("HKEY_CLASSES_ROOT\\key%1").arg(i, 3, 10, QLatin1Char('0'));
        Key* key = tree.createPath(path);
        key->setValue(u"text", TypeString, stringData(QString(700 + i, QLatin1Char('['))));
        // A subkey whose name is itself in brackets is part of each key's subtree.
        tree.createPath(path + QStringLiteral("\\shell\\[open]"));
        keys << path;
    }
    QByteArray bytes = exportBytes(tree);
    // The export must span more than ten 16 KiB blocks, so the lookups have to cross blocks.
    QVERIFY(bytes.size() > 10 * 16 * 1024);
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    SectionIndex index(device, size_t(cachedBlocks));
    QVERIFY(index.hasExportHeader());
    for (const QString& path : keys) {
        QStringList components;
        QVERIFY(splitKeyPath(path, &components));
        SectionIndex::Range range;
        // subtree returns true when the lookup ran and sets found when the key exists; the range
        // must name the key exactly.
        QVERIFY2(index.subtree(components, &range), qPrintable(path));
        QVERIFY2(range.found, qPrintable(path));
        QCOMPARE(range.path, path);
        QByteArray section;
        QVERIFY(index.read(range.begin, range.end, &section));
        // A single-key export starts with a 2-byte byte order mark and then kV5 at 2 bytes per
        // unit; removing those leaves exactly the bytes of the section that the index found.
        QCOMPARE(section, exportBytes(*tree.find(path)).mid(2 + 2 * kV5.size()));
    }
    QStringList missing;
    // key050a does not exist, even though key050 is a prefix of it.
    QVERIFY(splitKeyPath(u"HKEY_CLASSES_ROOT\\key050a", &missing));
    SectionIndex::Range range;
    QVERIFY(index.subtree(missing, &range));
    QVERIFY(!range.found);
    // For a key that is not found, subtree still succeeds and gives an empty range.
    QCOMPARE(range.begin, range.end);
}

#include "tst_regfile.moc"
