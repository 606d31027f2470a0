/*
 * Tests that EntryDetails turns context-menu key paths into plain wording: where an entry appears,
 * and what it runs. Most rows use a small in-memory MapRegistry built fresh by registry(). Other
 * tests read a copy of the sandbox HKEY_CLASSES_ROOT export through HiveRegistryReader, so the
 * wording is also checked against real data. One of them runs MenuScanner over that hive and
 * requires readable wording for every key it finds. describe covers live keys, and
 * describeArchived covers switched-off keys read back from an export file that exportFile writes.
 */
#include "CmTestSupport.h"
#include "context_menu/core/EntryDetails.h"
#include "context_menu/core/MenuScanner.h"
#include "context_menu/core/NameFilter.h"
#include "platform/HiveRegistryReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEntryDetails : public QObject {
    Q_OBJECT

private slots:
    void where_data();
    void where();
    void whereForTheSeedHive_data();
    void whereForTheSeedHive();
    void everyPlaceTheScannerReadsHasWords();
    void whatItRuns_data();
    void whatItRuns();
    void switchedOffKeysAreReadFromTheirExport_data();
    void switchedOffKeysAreReadFromTheirExport();
};

namespace {

// Every test path starts with this root; the "other root" row shows that a path under a different
// root comes back unchanged.
const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
// Used both as a handler subkey name and as the Archiver handler's default value; its
// InprocServer32 entry supplies the file named in both handler rows.
const QString kClsid = QStringLiteral("{23170F69-40C1-278A-1000-000100020000}");

// Built anew for each row, so no row sees values another row set.
std::shared_ptr<MapRegistry> registry() {
    auto reg = std::make_shared<MapRegistry>();
    reg->setValue(R + QStringLiteral(".txt"), QStringLiteral("."), QStringLiteral("txtfile"));
    // The upper-case identifier still counts toward txtfile, so the program identifier row expects
    // both ".txt, .log".
    reg->setValue(R + QStringLiteral(".log"), QStringLiteral("."), QStringLiteral("TXTFILE"));
    // Pointed at by textfile, which is not an extension key, so that row still falls back to
    // "Items of type textfile".
    reg->setValue(R + QStringLiteral("txtfile"), QStringLiteral("."), QStringLiteral("Text Document"));
    // Not an extension group, though it names the program identifier.
    reg->setValue(R + QStringLiteral("textfile"), QStringLiteral("."), QStringLiteral("txtfile"));
    // Eight extensions share one identifier; the "many extensions" row expects the first six and
    // then "...".
    for (int i = 1; i <= 8; ++i)
        reg->setValue(R + QStringLiteral(".a%1").arg(i), QStringLiteral("."), QStringLiteral("many"));
    reg->setValue(R + QStringLiteral("CLSID\\") + kClsid + QStringLiteral("\\InprocServer32"),
                  QStringLiteral("."), QStringLiteral("C:\\Program Files\\Acme\\acme-shell.dll"));
    reg->setValue(R + QStringLiteral("*\\shell\\Quill\\command"), QStringLiteral("."),
                  QStringLiteral("\"C:\\Quill\\quill.exe\" \"%1\""));
    // Term has only DelegateExecute, while both has a command as well; the summary then shows the
    // command, and the text still lists DelegateExecute.
    reg->setValue(R + QStringLiteral("Directory\\shell\\Term\\command"), QStringLiteral("DelegateExecute"),
                  QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    reg->setValue(R + QStringLiteral("Drive\\shell\\both\\command"), QStringLiteral("."),
                  QStringLiteral("both.exe"));
    reg->setValue(R + QStringLiteral("Drive\\shell\\both\\command"), QStringLiteral("DelegateExecute"),
                  QStringLiteral("{0}"));
    // A verb key with no command subkey, described as "no command".
    reg->addKey(R + QStringLiteral("*\\shell\\BundleZip"));
    reg->addKey(R + QStringLiteral("*\\shellex\\ContextMenuHandlers\\") + kClsid);
    reg->setValue(R + QStringLiteral("Directory\\shellex\\ContextMenuHandlers\\Archiver"),
                  QStringLiteral("."), kClsid);
    // No default value and a name that is not a class, so both class and file read "(none)".
    reg->addKey(R + QStringLiteral("Drive\\shellex\\ContextMenuHandlers\\Nameless"));
    // Named like a class but without a CLSID entry, so only its handler file is "(none)".
    reg->addKey(R + QStringLiteral("Folder\\shellex\\ContextMenuHandlers\\{99999999-0000}"));
    return reg;
}

// The form `reg export` writes: UTF-16LE with a byte-order mark and CRLF line ends.
QByteArray exportFile(const QString& text) {
    // reg export uses CRLF line ends, so each bare newline is widened.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The header line and a blank line come first, as in a real export.
    const QString all = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + crlf;
    // The two bytes are the UTF-16LE byte-order mark; each UTF-16 code unit takes two bytes, so
    // size times two covers the whole text.
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(all.utf16()), all.size() * 2);
}

} // namespace

// Each row pairs a key path with the expected location wording; the Folder background row shows
// that segment names are matched in any case.
void TestEntryDetails::where_data() {
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all files") << R + "*\\shell\\x"
                               << "All files";
    QTest::newRow("directory") << R + "Directory\\shell\\x"
                               << "Folders";
    QTest::newRow("folder handler") << R + "Folder\\shellex\\ContextMenuHandlers\\y"
                                    << "Folders";
    QTest::newRow("folder background") << R + "Directory\\Background\\shell\\x"
                                       << "Folder background";
    QTest::newRow("background of Folder, any case")
        << R + "folder\\BACKGROUND\\shellex\\ContextMenuHandlers\\y"
        << "Folder background";
    QTest::newRow("drives") << R + "Drive\\shell\\x"
                            << "Drives";
    QTest::newRow("drive background") << R + "Drive\\Background\\shell\\x"
                                      << "Drives (background)";
    QTest::newRow("desktop background") << R + "DesktopBackground\\Shell\\x"
                                        << "Desktop background";
    QTest::newRow("files and folders") << R + "AllFilesystemObjects\\shellex\\ContextMenuHandlers\\y"
                                       << "All files and folders";
    QTest::newRow("extension group") << R + ".txt\\shell\\x"
                                     << "Files of type .txt";
    QTest::newRow("program identifier, extensions in any case") << R + "txtfile\\shell\\x"
                                                                << "Files of type .txt, .log";
    QTest::newRow("many extensions") << R + "many\\shell\\x"
                                     << "Files of type .a1, .a2, .a3, .a4, .a5, .a6, ...";
    // textfile's default value names txtfile, but textfile is not an extension, so it gets the
    // generic wording.
    QTest::newRow("class nothing points at") << R + "textfile\\shell\\x"
                                             << "Items of type textfile";
    QTest::newRow("unknown type") << R + "Unknown\\shell\\openas"
                                  << "Files of unknown type";
    QTest::newRow("application") << R + "Applications\\quill.exe\\shell\\open"
                                 << "Files opened with quill.exe";
    QTest::newRow("kind of file") << R + "SystemFileAssociations\\image\\shell\\x"
                                  << "System file associations: image";
    QTest::newRow("extension kind") << R + "SystemFileAssociations\\.pdf\\shellex\\ContextMenuHandlers\\y"
                                    << "System file associations: .pdf";
    // With no shell or shellex segment, where() returns the path itself.
    QTest::newRow("no menu key") << R + "txtfile\\DefaultIcon" << R + "txtfile\\DefaultIcon";
    QTest::newRow("other root") << "HKEY_CURRENT_USER\\*\\shell\\x"
                                << "HKEY_CURRENT_USER\\*\\shell\\x";
}

// Builds a fresh registry and compares where() with the row's expectation.
void TestEntryDetails::where() {
    QFETCH(QString, keyPath);
    QFETCH(QString, expected);
    auto reg = registry();
    EntryDetails details(*reg);
    QCOMPARE(details.where(keyPath), expected);
}

// The same checks against keys that really exist in the sandbox hive.
void TestEntryDetails::whereForTheSeedHive_data() {
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all files") << R + "*\\shell\\QuillEdit"
                               << "All files";
    QTest::newRow("folders") << R + "Directory\\shell\\QuillOpen"
                             << "Folders";
    QTest::newRow("folder handler") << R + "Folder\\ShellEx\\ContextMenuHandlers\\Library Location"
                                    << "Folders";
    QTest::newRow("folder background") << R + "Directory\\Background\\shell\\OpenInTerminal"
                                       << "Folder background";
    QTest::newRow("desktop background") << R + "DesktopBackground\\Shell\\PrismGraphics"
                                        << "Desktop background";
    QTest::newRow("drives") << R + "Drive\\shell\\OpenInTerminal"
                            << "Drives";
    QTest::newRow("files and folders")
        << R + "AllFilesystemObjects\\shellex\\ContextMenuHandlers\\CopyAsPathMenu"
        << "All files and folders";
    QTest::newRow("kind of file") << R + "SystemFileAssociations\\image\\shell\\rotate90"
                                  << "System file associations: image";
    QTest::newRow("program identifier of two extensions") << R + "jpegfile\\shell\\LumenView"
                                                          << "Files of type .jpeg, .jpg";
    QTest::newRow("program identifier of one extension") << R + "logfile\\shell\\LogLens"
                                                         << "Files of type .log";
    QTest::newRow("unknown type") << R + "Unknown\\shell\\openas"
                                  << "Files of unknown type";
    // A background key under a class that no extension names gets the generic wording plus
    // "(background)".
    QTest::newRow("library background") << R + "LibraryFolder\\background\\shell\\restorelibraries"
                                        << "Items of type LibraryFolder (background)";
    QTest::newRow("application") << R + "Applications\\quill.exe\\shell\\open"
                                 << "Files opened with quill.exe";
}

void TestEntryDetails::whereForTheSeedHive() {
    QFETCH(QString, keyPath);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString hive = dir.filePath(QStringLiteral("hive.reg"));
    // The reader opens a copy in a temporary folder rather than the file in the source tree.
    QVERIFY(QFile::copy(QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/HKEY_CLASSES_ROOT.reg"), hive));
    HiveRegistryReader reader(hive);
    // Splitting at the last backslash gives parent and child; confirming the key exists first
    // separates a changed hive from wrong wording.
    const qsizetype cut = keyPath.lastIndexOf(QLatin1Char('\\'));
    QVERIFY2(reader.open(keyPath.left(cut))->childGroups().contains(keyPath.mid(cut + 1)),
             "the seed hive no longer holds this key");
    EntryDetails details(reader);
    QCOMPARE(details.where(keyPath), expected);
}

// Since an unrecognised path comes back unchanged, a backslash or an empty string in the result
// marks a key location without wording.
void TestEntryDetails::everyPlaceTheScannerReadsHasWords() {
    QTemporaryDir dir;
    const QString hive = dir.filePath(QStringLiteral("hive.reg"));
    QVERIFY(QFile::copy(QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/HKEY_CLASSES_ROOT.reg"), hive));
    HiveRegistryReader reader(hive);
    const NameFilter filter;
    ItemKeyMap found;
    MenuScanner(reader, filter).scanActiveRegistry(found);
    EntryDetails details(reader);
    int keys = 0;
    for (const QStringList& paths : std::as_const(found)) {
        for (const QString& path : paths) {
            ++keys;
            const QString where = details.where(path);
            QVERIFY2(!where.contains(QLatin1Char('\\')) && !where.isEmpty(),
                     qPrintable(path + " -> " + where));
        }
    }
    // Guards against a scan that finds almost nothing, which would make the loop prove nothing.
    QVERIFY(keys > 50);
}

// summary is one line, and text is the key path followed by indented lines for the location and
// for either the command or the handler class and file.
void TestEntryDetails::whatItRuns_data() {
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("text");
    const QString quill = R + "*\\shell\\Quill";
    QTest::newRow("verb with a command")
        << quill << "All files: runs \"C:\\Quill\\quill.exe\" \"%1\""
        << quill + "\n    Appears on: All files\n    Command: \"C:\\Quill\\quill.exe\" \"%1\"";
    const QString term = R + "Directory\\shell\\Term";
    QTest::newRow("verb with DelegateExecute only")
        << term << "Folders: runs {11111111-2222-3333-4444-555555555555} (DelegateExecute)"
        << term + "\n    Appears on: Folders\n    Command: (none)\n"
                  "    DelegateExecute: {11111111-2222-3333-4444-555555555555}";
    const QString both = R + "Drive\\shell\\both";
    QTest::newRow("verb with both") << both << "Drives: runs both.exe"
                                    << both + "\n    Appears on: Drives\n    Command: both.exe\n"
                                              "    DelegateExecute: {0}";
    const QString cascade = R + "*\\shell\\BundleZip";
    QTest::newRow("verb without a command")
        << cascade << "All files: no command" << cascade + "\n    Appears on: All files\n    Command: (none)";
    const QString byId = R + "*\\shellex\\ContextMenuHandlers\\" + kClsid;
    QTest::newRow("handler named by its class")
        << byId << "All files: handler " + kClsid + " in C:\\Program Files\\Acme\\acme-shell.dll"
        << byId + "\n    Appears on: All files\n    Handler class: " + kClsid +
               "\n    Handler file: C:\\Program Files\\Acme\\acme-shell.dll";
    // The key name is not a class, so the class comes from the key's default value.
    const QString byName = R + "Directory\\shellex\\ContextMenuHandlers\\Archiver";
    QTest::newRow("handler naming its class in its default value")
        << byName << "Folders: handler " + kClsid + " in C:\\Program Files\\Acme\\acme-shell.dll"
        << byName + "\n    Appears on: Folders\n    Handler class: " + kClsid +
               "\n    Handler file: C:\\Program Files\\Acme\\acme-shell.dll";
    const QString nameless = R + "Drive\\shellex\\ContextMenuHandlers\\Nameless";
    QTest::newRow("handler without a class")
        << nameless << "Drives: handler (unknown class)"
        << nameless + "\n    Appears on: Drives\n    Handler class: (none)\n    Handler file: (none)";
    const QString unregistered = R + "Folder\\shellex\\ContextMenuHandlers\\{99999999-0000}";
    QTest::newRow("handler of an unregistered class")
        << unregistered << "Folders: handler {99999999-0000}"
        << unregistered +
               "\n    Appears on: Folders\n    Handler class: {99999999-0000}\n    Handler file: (none)";
}

void TestEntryDetails::whatItRuns() {
    QFETCH(QString, keyPath);
    QFETCH(QString, summary);
    QFETCH(QString, text);
    auto reg = registry();
    EntryDetails details(*reg);
    // Live keys must report Registry as their source.
    const KeyDetails key = details.describe(keyPath);
    QCOMPARE(key.source, KeyDetails::Source::Registry);
    QCOMPARE(key.summary(), summary);
    QCOMPARE(key.text(), text);
}

void TestEntryDetails::switchedOffKeysAreReadFromTheirExport_data() {
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QByteArray>("exportBytes"); // empty: no export file
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("lastLine");

    // The registry still holds another command under the same path: the export is what counts.
    const QString quill = R + "*\\shell\\Quill";
    // The export holds a different command and DelegateExecute than the registry; the summary must
    // follow the export.
    QTest::newRow("verb")
        << quill
        << exportFile("[" + quill + "]\n@=\"Edit with Quill\"\n\n[" + quill +
                      "\\command]\n@=\"quill.exe --old \\\"%1\\\"\"\n\"DelegateExecute\"=\"{7}\"\n\n")
        << "All files: runs quill.exe --old \"%1\""
        << "    Switched off; read from its export file.";
    const QString archiver = R + "Drive\\shellex\\ContextMenuHandlers\\Archiver";
    // The export gives the handler class, and its file is still looked up in the live registry's
    // CLSID entries.
    QTest::newRow("handler: its class from the export, the class's file from the registry")
        << archiver << exportFile("[" + archiver + "]\n@=\"" + kClsid + "\"\n\n")
        << "Drives: handler " + kClsid + " in C:\\Program Files\\Acme\\acme-shell.dll"
        << "    Switched off; read from its export file.";
    // Empty bytes mean no file is written, so the export path does not exist.
    QTest::newRow("export file missing")
        << quill << QByteArray() << "All files: its export file cannot be read"
        << "    Switched off; its export file cannot be read.";
    // An export holding only some other key counts as unreadable for this key.
    QTest::newRow("export of another key")
        << quill << exportFile("[" + R + "*\\shell\\Other\\command]\n@=\"other.exe\"\n\n")
        << "All files: its export file cannot be read"
        << "    Switched off; its export file cannot be read.";
    // An unterminated quoted value makes the export fail to parse.
    QTest::newRow("export that does not parse")
        << quill << exportFile("[" + quill + "\\command]\n@=\"quill.exe\n")
        << "All files: its export file cannot be read"
        << "    Switched off; its export file cannot be read.";
}

// The first line of text is always the key path, and the last line reports the switched-off state.
void TestEntryDetails::switchedOffKeysAreReadFromTheirExport() {
    QFETCH(QString, keyPath);
    QFETCH(QByteArray, exportBytes);
    QFETCH(QString, summary);
    QFETCH(QString, lastLine);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key.reg"));
    // A missing export file is made by writing nothing at all.
    if (!exportBytes.isEmpty())
        QVERIFY(writeFile(path, exportBytes));
    auto reg = registry();
    EntryDetails details(*reg);
    const KeyDetails key = details.describeArchived(keyPath, path);
    QCOMPARE(key.summary(), summary);
    QCOMPARE(key.text().split(QLatin1Char('\n')).last(), lastLine);
    QCOMPARE(key.text().split(QLatin1Char('\n')).first(), keyPath);
}

QTEST_GUILESS_MAIN(TestEntryDetails)
#include "tst_entrydetails.moc"
