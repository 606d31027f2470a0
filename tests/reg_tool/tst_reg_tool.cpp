#include "RegFileBytes.h"
#include "regfile/RegParser.h"
#include "regfile/RegTree.h"
#include "regfile/RegWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// The fixture hive: Foo with a default value, an Icon and a command subkey, Bar with a string and
// a dword, and a CLSID key; the text uses CRLF and is passed through utf16le before it is written,
// so it matches the export form byte for byte.
const QString kHiveText = QStringLiteral(
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\*\\shell\\Foo]\r\n@=\"Open with "
    "&Foo\"\r\n\"Icon\"=\"C:\\\\Foo\\\\foo.exe,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\*\\shell\\Foo\\command]\r\n@=\"\\\"C:\\\\Foo\\\\foo.exe\\\" \\\"%1\\\"\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar]\r\n\"MUIVerb\"=\"Bar here\"\r\n"
    "\"Flags\"=dword:00000020\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-0000-4000-8000-000000000001}]\r\n@=\"Archiver Shell "
    "Extension\"\r\n\r\n");

// The export of HKEY_CLASSES_ROOT\*\shell\Foo, written out by hand.
const QString kFooExport = QStringLiteral(
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\*\\shell\\Foo]\r\n@=\"Open with "
    "&Foo\"\r\n\"Icon\"=\"C:\\\\Foo\\\\foo.exe,0\"\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\*\\shell\\Foo\\command]\r\n@=\"\\\"C:\\\\Foo\\\\foo.exe\\\" \\\"%1\\\"\"\r\n\r\n");

// exitCode stays -1 when the process never starts or does not exit normally (crashed or killed),
// so any comparison with 0 or 1 then fails.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// A sandbox of its own: a folder with a hive, and the stand-in pointed at it.
class Sandbox {
public:
    // m_folder is initialised from m_dir, which works only because m_dir is declared first and so
    // is constructed first; reordering the members would read an unconstructed temporary
    // directory.
    Sandbox() : m_folder(m_dir.filePath("sandbox")) { QDir().mkpath(m_folder); }
    bool isValid() const { return m_dir.isValid(); }
    QString hive() const { return QDir(m_folder).filePath("HKEY_CLASSES_ROOT.reg"); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return m_folder; }

    // Starts from the test's own environment but always drops an inherited OLVEX_SANDBOX, so a
    // sandbox set in the developer's shell never reaches the tool; withSandbox false gives a run
    // with no sandbox at all.
    QProcessEnvironment environment(bool withSandbox = true) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("OLVEX_SANDBOX");
        if (withSandbox)
            env.insert("OLVEX_SANDBOX", m_folder);
        return env;
    }

    // Writes all of input and then closes standard input, so a prompt that reads further sees end
    // of input instead of blocking until the 60 s wait expires. Output is decoded as UTF-8.
    Result run(const QStringList& args, const QByteArray& input = QByteArray(),
               bool withSandbox = true) const {
        QProcess process;
        process.setProcessEnvironment(environment(withSandbox));
        process.start(QStringLiteral(OLVEX_REG_TOOL), args);
        Result r;
        // A failed start returns the default Result: exit code -1 and both streams empty.
        if (!process.waitForStarted())
            return r;
        process.write(input);
        process.closeWriteChannel(); // no further answer: the end of input
        process.waitForFinished(60000);
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

// Sets *ok from the parse and logs the parse error's text on failure, so a later QVERIFY(ok) has a
// reason printed beside it.
regfile::KeyTree loadTree(const QByteArray& bytes, bool* ok) {
    regfile::KeyTree tree;
    regfile::ParseError error;
    *ok = regfile::loadTree(bytes, &tree, &error);
    if (!*ok)
        qWarning() << error.toString();
    return tree;
}

const char* const kSuccess = "The operation completed successfully.";

// Makes a hive with the project's generator; empty when no Python is available.
QString generateHive(const Sandbox& box, const QStringList& options) {
    // OLVEX_PYTHON is empty when the build found no Python; that, or a nonzero exit of the
    // generator, gives an empty string, which callers turn into QSKIP.
    const QString python = QStringLiteral(OLVEX_PYTHON);
    if (python.isEmpty())
        return QString();
    // Always the same name in the box, so a second call in one box overwrites the first hive.
    const QString out = box.path("generated.reg");
    if (QProcess::execute(python,
                          QStringList{QStringLiteral(OLVEX_HIVEGEN)} + options + QStringList{"-o", out}) != 0)
        return QString();
    return out;
}

} // namespace

class TestRegTool : public QObject {
    Q_OBJECT
private slots:
    void messagesAndExitCodes_data();
    void messagesAndExitCodes();
    void changesTheHive();
    void asksBeforeOverwritingOrDeleting_data();
    void asksBeforeOverwritingOrDeleting();
    void roundTripsHives();
    void streamedCallsMatchWholeHiveCalls_data();
    void streamedCallsMatchWholeHiveCalls();
    void killedWriterLeavesOldOrNewHive();
    void concurrentCallsLoseNoUpdate();
};

// Arguments may hold {file} and {dir}, replaced in the test by the box's file.reg and its folder;
// importFile, when set, is the content of {file}. Expected out or err empty means that stream must
// be empty.
void TestRegTool::messagesAndExitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("importFile"); // written to {file} first when not empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The two texts shared by several rows: a missing key or value, and any import the tool
    // rejects.
    const QString notFound = "ERROR: The system was unable to find the specified registry key or value.";
    const QString access = "ERROR: Error accessing the registry.";
    const QString foo = "HKEY_CLASSES_ROOT\\*\\shell\\Foo";
    // /y answers the overwrite question ahead of time, so no input is needed and stdout holds only
    // the success message.
    QTest::newRow("export") << QStringList{"export", foo, "{file}", "/y"} << QByteArray() << 0 << kSuccess
                            << "";
    // Operation, root abbreviation, path and switch all in another case must still succeed and,
    // checked below, give the same export bytes as the full-case row.
    QTest::newRow("export, short root, other case")
        << QStringList{"EXPORT", "hkcr\\*\\SHELL\\foo", "{file}", "/Y"} << QByteArray() << 0 << kSuccess
        << "";
    QTest::newRow("export of a missing key")
        << QStringList{"export", foo + "X", "{file}", "/y"} << QByteArray() << 1 << "" << notFound;
    QTest::newRow("export, file missing") << QStringList{"export", foo} << QByteArray() << 1 << ""
                                          << "ERROR: Invalid syntax.\nType \"REG EXPORT /?\" for usage.";
    // The target folder does not exist; the export fails instead of creating it.
    QTest::newRow("export into a missing folder")
        << QStringList{"export", foo, "{dir}/no/such/folder/x.reg", "/y"} << QByteArray() << 1 << ""
        << "ERROR: Unable to write to the file.";
    QTest::newRow("export, unknown switch")
        << QStringList{"export", foo, "{file}", "/q"} << QByteArray() << 1 << ""
        << "ERROR: Invalid argument/option - '/q'.";
    QTest::newRow("export, bad root")
        << QStringList{"export", "HKXX\\a", "{file}", "/y"} << QByteArray() << 1 << ""
        << "ERROR: Invalid key name.";
    QTest::newRow("no arguments") << QStringList{} << QByteArray() << 1 << ""
                                  << "ERROR: Invalid syntax.\nType \"REG /?\" for usage.";
    QTest::newRow("unknown operation") << QStringList{"frob", foo} << QByteArray() << 1 << ""
                                       << "ERROR: Invalid argument/option - 'frob'.";
    QTest::newRow("delete of a missing key")
        << QStringList{"delete", foo + "\\nope", "/f"} << QByteArray() << 1 << "" << notFound;
    // The root itself cannot be deleted, even with /f.
    QTest::newRow("delete of the root") << QStringList{"delete", "HKCR", "/f"} << QByteArray() << 1 << ""
                                        << "ERROR: Invalid key name.";
    QTest::newRow("delete, two keys") << QStringList{"delete", foo, foo, "/f"} << QByteArray() << 1 << ""
                                      << "ERROR: Invalid syntax.\nType \"REG DELETE /?\" for usage.";
    QTest::newRow("import of a missing file")
        << QStringList{"import", "{dir}/missing.reg"} << QByteArray() << 1 << ""
        << "ERROR: Error opening the file.";
    // The first section is valid and only the last value is not; exit 1 with the hive unchanged
    // shows the import is rejected whole, never applied in part.
    QTest::newRow("import that does not parse")
        << QStringList{"import", "{file}"}
        << QByteArray(
               "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\New]\n@=\"x\"\n\"y\"=nonsense\n")
        << 1 << "" << access;
    // One section outside HKEY_CLASSES_ROOT makes the whole file fail, including the valid New
    // section before it.
    QTest::newRow("import outside the classes root")
        << QStringList{"import", "{file}"}
        << QByteArray(
               "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\New]\n[HKEY_LOCAL_MACHINE\\X]\n")
        << 1 << "" << access;
    QTest::newRow("import deleting the root")
        << QStringList{"import", "{file}"}
        << QByteArray(
               "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\New]\n[-HKEY_CLASSES_ROOT]\n")
        << 1 << "" << access;
    QTest::newRow("import, extra switch") << QStringList{"import", "{file}", "/f"} << QByteArray() << 1 << ""
                                          << "ERROR: Invalid syntax.";
}

// Every failure leaves the hive byte for byte as it was; messages go to the right stream.
void TestRegTool::messagesAndExitCodes() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, importFile);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Sandbox box;
    QVERIFY(box.isValid());
    const QByteArray hive = utf16le(kHiveText);
    QVERIFY(writeAll(box.hive(), hive));
    const QString file = box.path("file.reg");
    if (!importFile.isEmpty())
        QVERIFY(writeAll(file, importFile));
    // Placeholders are substituted in place in the fetched list, before the run and before the
    // export check below reads args.
    for (QString& a : args)
        a.replace("{file}", file).replace("{dir}", box.path(""));
    const Result r = box.run(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.contains(out), qPrintable(r.out));
    QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
    // The hive must be byte for byte unchanged after any failure and after any export, successful
    // or not.
    if (exitCode != 0 || args.value(0).compare("export", Qt::CaseInsensitive) == 0)
        QCOMPARE(readAll(box.hive()), hive);
    // A successful export, whatever case or abbreviation the command used, writes exactly the
    // hand-written export of Foo.
    if (exitCode == 0 && args.value(0).compare("export", Qt::CaseInsensitive) == 0)
        QCOMPARE(readAll(file), utf16le(kFooExport));
}

void TestRegTool::changesTheHive() {
    Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(writeAll(box.hive(), utf16le(kHiveText)));
    const QString foo = "HKEY_CLASSES_ROOT\\*\\shell\\Foo";
    const QString archive = box.path("foo.reg");

    // Disable and enable, as the program does it: export, delete, import.
    QCOMPARE(box.run({"export", foo, archive, "/y"}).exitCode, 0);
    // Deleting Foo removes it and its command subkey but keeps the parent shell key and the
    // unrelated Bar.
    Result r = box.run({"delete", foo, "/f"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QString(kSuccess));
    bool ok = false;
    regfile::KeyTree tree = loadTree(readAll(box.hive()), &ok);
    QVERIFY(ok);
    QVERIFY(!tree.find(foo));
    QVERIFY(tree.find(u"HKEY_CLASSES_ROOT\\*\\shell"));
    QVERIFY(tree.find(u"HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar"));
    // Importing the earlier export restores Foo; the hive is rewritten as UTF-16LE with a
    // byte-order mark even after a delete.
    QCOMPARE(box.run({"import", archive}).exitCode, 0);
    // The key comes back in full, and the hive is in the export form again.
    const QByteArray restored = readAll(box.hive());
    QVERIFY(restored.startsWith("\xff\xfe"));
    regfile::KeyTree back = loadTree(restored, &ok);
    QVERIFY(ok);
    regfile::KeyTree original = loadTree(utf16le(kHiveText), &ok);
    // sameContent compares the restored key with the fixture's, so values and subkeys must come
    // back unchanged.
    QVERIFY(back.find(foo)->sameContent(*original.find(foo)));

    // REGEDIT4 in UTF-8, with a deletion of a key and of a value.
    QVERIFY(writeAll(archive, "REGEDIT4\n\n[-HKEY_CLASSES_ROOT\\*\\shell\\Foo\\command]\n"
                              "[HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar]\n\"Flags\"=-\n"
                              "\"Text\"=\"\xc3\x84nderung\"\n"));
    QCOMPARE(box.run({"import", archive}).exitCode, 0);
    tree = loadTree(readAll(box.hive()), &ok);
    QVERIFY(ok);
    QVERIFY(tree.find(foo) && !tree.find(foo + "\\command"));
    const regfile::Key* bar = tree.find(u"HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar");
    QVERIFY(bar && !bar->value(u"Flags"));
    // The value is written as "Text" but looked up as "text", so this check relies on value names
    // matching without regard to case.
    QCOMPARE(regfile::stringFromData(bar->value(u"text")->data), QString::fromUtf8("Änderung"));

    // Without a sandbox there is nothing to change.
    r = box.run({"delete", foo, "/f"}, QByteArray(), false);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("ERROR: Error accessing the registry."));
    // A hive that does not parse is never overwritten with a guess.
    const QByteArray broken =
        utf16le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\a\r\n");
    QVERIFY(writeAll(box.hive(), broken));
    QCOMPARE(box.run({"import", archive}).exitCode, 1);
    QCOMPARE(readAll(box.hive()), broken);
    // An import into a sandbox without a hive yet creates it.
    QVERIFY(QFile::remove(box.hive()));
    QCOMPARE(box.run({"import", archive}).exitCode, 0);
    tree = loadTree(readAll(box.hive()), &ok);
    QVERIFY(ok && tree.find(u"HKEY_CLASSES_ROOT\\Directory\\Background\\shell\\Bar") && !tree.find(foo));
}

// Each operation gets six answer streams. No and NO cancel, y and Yes proceed, an unclear line
// asks again, and end of input, even after an unclear line, cancels.
void TestRegTool::asksBeforeOverwritingOrDeleting_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("done");
    for (const bool exporting : {true, false}) {
        const char* op = exporting ? "export" : "delete";
        QTest::addRow("%s, no answer", op) << exporting << QByteArray() << false;
        QTest::addRow("%s, no", op) << exporting << QByteArray("n\n") << false;
        QTest::addRow("%s, unclear then no", op) << exporting << QByteArray("maybe\nNO\n") << false;
        QTest::addRow("%s, unclear then end", op) << exporting << QByteArray("maybe\n") << false;
        QTest::addRow("%s, yes", op) << exporting << QByteArray("y\n") << true;
        QTest::addRow("%s, unclear then yes", op) << exporting << QByteArray("what\nYes\n") << true;
    }
}

// No /y or /f is passed, so both operations must ask first; the target file exists so that the
// export has something to overwrite.
void TestRegTool::asksBeforeOverwritingOrDeleting() {
    QFETCH(bool, exporting);
    QFETCH(QByteArray, answer);
    QFETCH(bool, done);
    Sandbox box;
    QVERIFY(box.isValid());
    const QByteArray hive = utf16le(kHiveText);
    QVERIFY(writeAll(box.hive(), hive));
    const QString key = "HKEY_CLASSES_ROOT\\*\\shell\\Foo";
    const QString file = box.path("existing.reg");
    QVERIFY(writeAll(file, "keep me"));
    const Result r = exporting ? box.run({"export", key, file}, answer) : box.run({"delete", key}, answer);
    const QString question = exporting ? QString("File %1 already exists. Overwrite (Yes/No)?").arg(file)
                                       : QString("Permanently delete the registry key %1 (Yes/No)?").arg(key);
    // The question is the first thing on stdout, before any result message.
    QVERIFY2(r.out.startsWith(question), qPrintable(r.out));
    QCOMPARE(r.exitCode, done ? 0 : 1);
    QCOMPARE(r.out.contains(kSuccess), done);
    // A refusal is reported on stdout with exit 1, not on stderr.
    QCOMPARE(r.out.contains("The operation was canceled by the user."), !done);
    // A cancelled export leaves "keep me" in place; in both outcomes an export leaves the hive
    // untouched.
    if (exporting) {
        QCOMPARE(readAll(file), done ? utf16le(kFooExport) : QByteArray("keep me"));
        QCOMPARE(readAll(box.hive()), hive);
    } else {
        bool ok = false;
        const regfile::KeyTree tree = loadTree(readAll(box.hive()), &ok);
        QVERIFY(ok);
        QCOMPARE(tree.find(key) == nullptr, done);
    }
}

void TestRegTool::roundTripsHives() {
    Sandbox box;
    QVERIFY(box.isValid());
    // The hand-written fixture: parse, write, parse gives the same tree, and the stand-in's export
    // of the whole root is that same text.
    bool ok = false;
    const regfile::KeyTree fixture = loadTree(utf16le(kHiveText), &ok);
    QVERIFY(ok);
    const QByteArray written = regfile::exportBytes(fixture);
    // Parse, write with exportBytes and parse again must give an equal tree; the written bytes
    // themselves are not compared here.
    QVERIFY(loadTree(written, &ok) == fixture && ok);
    QVERIFY(writeAll(box.hive(), utf16le(kHiveText)));
    // An export of the whole root through the tool must also parse back to the fixture tree.
    QCOMPARE(box.run({"export", "HKCR", box.path("all.reg"), "/y"}).exitCode, 0);
    QVERIFY(loadTree(readAll(box.path("all.reg")), &ok) == fixture && ok);

    const QString generated = generateHive(box, {"--groups", "3000", "--entries", "300"});
    if (generated.isEmpty())
        QSKIP("no Python to run the hive generator");
    const QByteArray bytes = readAll(generated);
    const regfile::KeyTree tree = loadTree(bytes, &ok);
    QVERIFY(ok);
    // The first key below the tree's top must hold exactly 3000 subkeys, the number passed as
    // --groups.
    QCOMPARE(tree.top().subkeys().front()->subkeys().size(), size_t(3000));
    // The generator writes the export form itself, so writing the tree again gives the same bytes.
    QCOMPARE(regfile::exportBytes(tree), bytes);
    // QFile::copy does not overwrite, and the hive already exists from the fixture above, so the
    // first copy fails and the second branch removes the hive and copies again.
    QVERIFY(QFile::copy(generated, box.hive()) ||
            (QFile::remove(box.hive()) && QFile::copy(generated, box.hive())));
    QCOMPARE(box.run({"export", "HKEY_CLASSES_ROOT", box.path("all.reg"), "/y"}).exitCode, 0);
    // The tool's export of the root must reproduce the generated file byte for byte, not only an
    // equal tree.
    QCOMPARE(readAll(box.path("all.reg")), bytes);
}

void TestRegTool::streamedCallsMatchWholeHiveCalls_data() {
    // Steps: {"export", key}, {"delete", key}, {"import", text} or {"import", "@export"} (the file of
    // the last export).
    QTest::addColumn<QList<QStringList>>("steps");
    // Import texts are written as UTF-8 by the test; @export stands for the file of the last
    // export in the same box.
    const QString v5 = "Windows Registry Editor Version 5.00\r\n\r\n";
    const QString verb = "HKEY_CLASSES_ROOT\\*\\shell\\GenVerb00000";
    QTest::newRow("export a nested key") << QList<QStringList>{{"export", verb}};
    QTest::newRow("export, other case and short root")
        << QList<QStringList>{{"export", "hkcr\\*\\SHELL\\genverb00008"}};
    QTest::newRow("export the root") << QList<QStringList>{{"export", "HKCR"}};
    // A and "a b" are chosen so that one name begins the other; each export must take only its own
    // key.
    QTest::newRow("export a name that begins others")
        << QList<QStringList>{{"export", "HKCR\\Order\\A"}, {"export", "HKCR\\Order\\a b"}};
    QTest::newRow("export the last key") << QList<QStringList>{{"export", "HKCR\\Order\\ä\\x"}};
    QTest::newRow("export missing keys") << QList<QStringList>{
        {"export", "HKCR\\Order\\Nope"}, {"export", "HKCR\\Nope\\Deeper"}, {"export", "HKCR\\Order\\A_"}};
    QTest::newRow("disable and enable")
        << QList<QStringList>{{"export", verb}, {"delete", verb}, {"export", verb}, {"import", "@export"}};
    // The second delete of Order hits a key that is already gone; both copies must then fail with
    // the same code and text.
    QTest::newRow("delete the first, a middle and the last key")
        << QList<QStringList>{{"delete", "HKCR\\*"},
                              {"delete", "HKCR\\Order\\AZB"},
                              {"delete", "HKCR\\Order"},
                              {"delete", "HKCR\\Order"}};
    QTest::newRow("import below missing keys") << QList<QStringList>{
        {"import", v5 + "[HKEY_CLASSES_ROOT\\New\\Deep\\Er]\r\n@=\"x\"\r\n\r\n"
                        "[HKEY_CLASSES_ROOT\\Order\\Zz\\Sub]\r\n"
                        "[HKEY_CLASSES_ROOT\\New\\Deep\\Alpha]\r\n"
                        "[HKEY_CLASSES_ROOT\\.gentxt\\shell\\New]\r\n\"a\"=dword:1\r\n"}};
    // Deleting a key that does not exist sits between valid changes; both copies must treat it the
    // same way.
    QTest::newRow("import deletions") << QList<QStringList>{
        {"import", v5 + "[-HKEY_CLASSES_ROOT\\Order\\A_B]\r\n[HKEY_CLASSES_ROOT\\Order\\AZB]"
                        "\r\n\"v\"=-\r\n[-HKEY_CLASSES_ROOT\\Missing\\Key]\r\n"
                        "[-HKEY_CLASSES_ROOT\\Order\\Zz]\r\n"}};
    QTest::newRow("import in another case") << QList<QStringList>{
        {"import", v5 + "[hkcr\\ORDER\\ab\\NEW]\r\n\"v\"=\"1\"\r\n[HKCR\\order\\AZB]\r\n"
                        "\"V\"=\"changed\"\r\n\"w\"=hex:01,02\r\n"}};
    QTest::newRow("import REGEDIT4") << QList<QStringList>{
        {"import", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Order\\\u00c4\\y]\n\"t\"=\"\u00fc\"\n[HKEY_CLASSES_"
                   "ROOT\\Order\\_]\n"}};
    // Tmp\A\B is created and then its parent deleted within one file, and the sections are not in
    // sorted order.
    QTest::newRow("import sections out of order, created then deleted") << QList<QStringList>{
        {"import", v5 + "[HKEY_CLASSES_ROOT\\Tmp\\A\\B]\r\n[HKEY_CLASSES_ROOT\\Order\\Q]\r\n"
                        "[HKEY_CLASSES_ROOT\\*\\shell\\Z]\r\n[-HKEY_CLASSES_ROOT\\Tmp\\A]\r\n"
                        "[HKEY_CLASSES_ROOT\\*\\shell\\GenVerb00000\\command]\r\n@=\"new\"\r\n"}};
    QTest::newRow("import into the root itself") << QList<QStringList>{
        {"import", v5 + "[HKEY_CLASSES_ROOT]\r\n\"x\"=\"y\"\r\n[HKEY_CLASSES_ROOT\\Order\\R]\r\n"}};
}

// A hive the stand-in wrote is read and rewritten in pieces; any other hive is read whole. Both
// must give the same bytes: the same calls run on two copies, one of them never trusted.
void TestRegTool::streamedCallsMatchWholeHiveCalls() {
    QFETCH(QList<QStringList>, steps);
    Sandbox streamed;
    Sandbox whole;
    QVERIFY(streamed.isValid() && whole.isValid());
    const QString generated = generateHive(streamed, {"--groups", "400", "--entries", "60"});
    if (generated.isEmpty())
        QSKIP("no Python to run the hive generator");
    // The generated hive goes only into the streamed box; whole receives its bytes later, after
    // the tool has rewritten them.
    QVERIFY(QFile::copy(generated, streamed.hive()));
    // Names whose order depends on how case is compared, written by the stand-in itself.
    const QString extra = streamed.path("extra.reg");
    QVERIFY(writeAll(extra, "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Order\\A_B]\n"
                            "[HKEY_CLASSES_ROOT\\Order\\AZB]\n\"v\"=\"1\"\n[HKEY_CLASSES_ROOT\\Order\\a b]\n"
                            "[HKEY_CLASSES_ROOT\\Order\\A]\n[HKEY_CLASSES_ROOT\\Order\\Ab]\n"
                            "[HKEY_CLASSES_ROOT\\Order\\A\\x]\n[HKEY_CLASSES_ROOT\\Order\\\xc3\xa4\\x]\n"));
    // An import that only adds the Order keys makes the tool write the hive itself, which creates
    // the .lock marker checked next.
    QCOMPARE(streamed.run({"import", extra}).exitCode, 0);
    QVERIFY(readAll(streamed.hive() + ".lock").startsWith("olvex sorted hive"));
    // The whole box starts from the same bytes but, without the marker, has its hive read whole.
    QVERIFY(writeAll(whole.hive(), readAll(streamed.hive())));

    for (const QStringList& step : steps) {
        Result results[2];
        QByteArray exported[2];
        Sandbox* boxes[2] = {&streamed, &whole};
        for (int i = 0; i < 2; ++i) {
            Sandbox& box = *boxes[i];
            if (i == 1)
                QFile::remove(box.hive() + ".lock"); // never trusted: read whole every time
            const QString file = box.path("export.reg");
            QStringList args{step[0], step[1]};
            if (step[0] == "export") {
                // The old export is removed first so that the bytes compared below come only from
                // this step.
                QFile::remove(file);
                args << file << "/y";
            } else if (step[0] == "delete") {
                args << "/f";
            } else if (step[1] != "@export") {
                QVERIFY(writeAll(box.path("import.reg"), step[1].toUtf8()));
                args[1] = box.path("import.reg");
            } else {
                args[1] = file;
            }
            results[i] = box.run(args);
            exported[i] = readAll(file);
        }
        const QString what = step.join(' ');
        QVERIFY2(results[0].exitCode == results[1].exitCode, qPrintable(what + ": " + results[0].err));
        QCOMPARE(results[0].out, results[1].out);
        // Error text may contain the sandbox folder, which differs between the two boxes; both are
        // replaced by "F" before comparing.
        QCOMPARE(results[0].err.replace(streamed.folder(), "F"), results[1].err.replace(whole.folder(), "F"));
        QVERIFY2(readAll(streamed.hive()) == readAll(whole.hive()), qPrintable(what));
        QVERIFY2(exported[0] == exported[1], qPrintable(what));
    }
    // Whatever the steps did, the hive is still in the form a stand-in export of the root reproduces.
    bool ok = false;
    const QByteArray final = readAll(streamed.hive());
    // After all steps the hive must still be exactly what exportBytes writes for its own tree.
    QCOMPARE(regfile::exportBytes(loadTree(final, &ok)), final);
    QVERIFY(ok);
}

void TestRegTool::killedWriterLeavesOldOrNewHive() {
    Sandbox box;
    QVERIFY(box.isValid());
    // About 6 MB, so that a call lasts long enough to be killed inside each of its phases.
    regfile::KeyTree big;
    for (int i = 0; i < 20000; ++i) {
        regfile::Key* group = big.createPath(QStringLiteral("HKEY_CLASSES_ROOT\\.ext%1").arg(i));
        group->setValue(u"", regfile::TypeString,
                        regfile::stringData(QStringLiteral("Type.Document%1").arg(i)));
        group->setValue(u"Content Type", regfile::TypeString,
                        regfile::stringData(u"application/x-generated"));
        group->ensureSubkey(u"OpenWithProgids")
            ->setValue(QStringLiteral("Type.Document%1").arg(i), regfile::TypeBinary,
                       QByteArray(40, char(i)));
    }
    big.createPath(u"HKEY_CLASSES_ROOT\\*\\shell\\GenVerb00000\\command")
        ->setValue(u"", regfile::TypeString, regfile::stringData(u"gen.exe \"%1\""));
    const QByteArray oldBytes = regfile::exportBytes(big);
    const QString key = "HKEY_CLASSES_ROOT\\*\\shell\\GenVerb00000";
    bool ok = false;
    const regfile::KeyTree oldTree = loadTree(oldBytes, &ok);
    QVERIFY(ok && oldTree.find(key));

    // One full run gives the new state and the length of a call.
    QVERIFY(writeAll(box.hive(), oldBytes));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(box.run({"delete", key, "/f"}).exitCode, 0);
    // The duration of one uninterrupted delete, used below to place the kills.
    const qint64 fullRunMs = timer.elapsed();
    const regfile::KeyTree newTree = loadTree(readAll(box.hive()), &ok);
    QVERIFY(ok && !newTree.find(key));

    int sawOld = 0;
    int sawNew = 0;
    int midWrite = 0;
    const int rounds = 16;
    // The test takes this file's presence after a kill as the sign that the new hive was being
    // written.
    const QString temporary = box.hive() + ".new";
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(writeAll(box.hive(), oldBytes));
        QFile::remove(temporary);
        QProcess process;
        process.setProcessEnvironment(box.environment());
        process.start(QStringLiteral(OLVEX_REG_TOOL), {"delete", key, "/f"});
        QVERIFY(process.waitForStarted());
        // Spread the kills over the whole call and a little past it: into the parse, the write of
        // the new hive, the rename and the exit.
        QThread::msleep(quint64(fullRunMs * 13 * (round + 1) / (10 * rounds)));
        process.kill();
        QVERIFY(process.waitForFinished(60000));
        if (QFile::exists(temporary))
            ++midWrite; // the new hive was half written when the process died
        const regfile::KeyTree after = loadTree(readAll(box.hive()), &ok);
        QVERIFY2(ok, "a killed stand-in left a hive that does not parse");
        // Any hive that parses must equal either the old or the new tree; a mixture fails the
        // test.
        if (after == oldTree)
            ++sawOld;
        else if (after == newTree)
            ++sawNew;
        else
            QFAIL("a killed stand-in left a hive that is neither the old nor the new one");
        // A leftover temporary file must not block the next call: from the old hive, a full delete
        // still succeeds and gives the new tree.
        if (QFile::exists(temporary)) {
            // The next call goes through whatever the killed one left behind.
            QVERIFY(writeAll(box.hive(), oldBytes));
            QCOMPARE(box.run({"delete", key, "/f"}).exitCode, 0);
            QVERIFY(loadTree(readAll(box.hive()), &ok) == newTree && ok);
        }
    }
    // Only logged: nothing asserts that every phase was hit, since the timing depends on the
    // machine.
    qInfo("killed %d calls (one call %lld ms): %d left the old hive (%d of them while writing the new one), "
          "%d the new one",
          rounds, fullRunMs, sawOld, midWrite, sawNew);
}

void TestRegTool::concurrentCallsLoseNoUpdate() {
    Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(writeAll(box.hive(), utf16le(kHiveText)));
    // Each worker, 80 rounds: import its own key Item<i>, export it, and on odd rounds delete
    // Item<i-1>: 200 calls per worker. Afterwards exactly the odd items must be there.
    const int rounds = 80;
    // bash receives "worker" as $0, then tool path, worker number, box folder and round count as
    // $1 to $4; each failing call prints its step and exits 1.
    const QString script = QStringLiteral(R"SH(
reg="$1"; w="$2"; dir="$3"; rounds="$4"
for ((i = 0; i < rounds; i++)); do
  f="$dir/w$w-$i.reg"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Worker%s\\Item%s]\n"Round"=dword:%08x\n@="w%s i%s"\n' \
    "$w" "$i" "$i" "$w" "$i" > "$f"
  "$reg" import "$f" > /dev/null || { echo "import $i failed"; exit 1; }
  "$reg" export "HKCR\\Worker$w\\Item$i" "$dir/out-w$w.reg" /y > /dev/null || { echo "export $i failed"; exit 1; }
  if ((i % 2 == 1)); then
    "$reg" delete "HKCR\\Worker$w\\Item$((i - 1))" /f > /dev/null || { echo "delete $((i - 1)) failed"; exit 1; }
  fi
done
)SH");
    // Both workers are started before either is waited for, so their calls overlap on the one
    // hive.
    QProcess workers[2];
    for (int w = 0; w < 2; ++w) {
        workers[w].setProcessEnvironment(box.environment());
        // Merged channels let the failure message from the script be read with readAll below.
        workers[w].setProcessChannelMode(QProcess::MergedChannels);
        workers[w].start("bash", {"-c", script, "worker", QStringLiteral(OLVEX_REG_TOOL), QString::number(w),
                                  box.path(""), QString::number(rounds)});
    }
    for (QProcess& worker : workers) {
        QVERIFY(worker.waitForFinished(300000));
        // A nonzero exit shows the script's own message naming the failed step.
        QVERIFY2(worker.exitCode() == 0, worker.readAll().constData());
    }
    bool ok = false;
    const regfile::KeyTree tree = loadTree(readAll(box.hive()), &ok);
    QVERIFY(ok);
    for (int w = 0; w < 2; ++w) {
        const regfile::Key* worker = tree.find(QStringLiteral("HKEY_CLASSES_ROOT\\Worker%1").arg(w));
        QVERIFY(worker);
        // Each odd round deletes the item of the round before, so only items 1, 3, …, 79 remain:
        // 80 / 2 = 40 per worker, and any lost import or failed delete changes that count.
        QCOMPARE(worker->subkeys().size(), size_t(rounds / 2));
        for (int i = 1; i < rounds; i += 2) {
            const regfile::Key* item = worker->subkey(QStringLiteral("Item%1").arg(i));
            QVERIFY2(item, qPrintable(QStringLiteral("Worker%1\\Item%2 was lost").arg(w).arg(i)));
            // The default value is "w<w> i<i>" as printf wrote it, so a surviving item must also
            // hold its own content, not another worker's.
            QCOMPARE(regfile::stringFromData(item->value(u"")->data),
                     QStringLiteral("w%1 i%2").arg(w).arg(i));
        }
    }
    // The fixture's own keys went through 400 rewrites untouched.
    const regfile::KeyTree original = loadTree(utf16le(kHiveText), &ok);
    // Only the HKCR\* subtree is compared; it holds Foo and its command, which neither worker
    // touches.
    QVERIFY(tree.find(u"HKEY_CLASSES_ROOT\\*")->sameContent(*original.find(u"HKEY_CLASSES_ROOT\\*")));
}

QTEST_GUILESS_MAIN(TestRegTool)
#include "tst_reg_tool.moc"
