/*
 * Tests how the page moves its storage folder when the user picks a new one. Dialogs run
 * intercepted: each test queues the folders the picker will return with Dialogs::setNextDirectory,
 * calls selectFolder, and then reads back every dialog raised with takeShown, checking its kind,
 * title and text. PageFixture supplies a temporary root with rule.json and the page, and settle
 * lets the page finish its first scan and then drops the dialogs that scan raised. Each test then
 * checks the page's folder, the rule file's bytes or its disabled_folder value, and what is left
 * in the previous folder.
 */
#include "PageFixture.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QOperatingSystemVersion>
#include <QtTest>

namespace {

using Kind = Dialogs::Kind;

// Caption the folder picker must carry; a Directory record holds it as its title and the folder it
// opens at as its text.
const QString kPickerCaption = QStringLiteral("Select New Storage Folder (Must be Empty)");
const QString kSuccessText = QStringLiteral("Storage folder updated successfully.");

// Joins the recorded titles with ", ", writing "<picker>" for each folder picker, so a whole
// sequence is compared as one string, e.g. "<picker>, Invalid Selection, <picker>, Success".
QString titles(const QList<Dialogs::Shown>& shown) {
    QStringList out;
    for (const Dialogs::Shown& s : shown)
        out.append(s.kind == Kind::Directory ? QStringLiteral("<picker>") : s.title);
    return out.join(QLatin1String(", "));
}

// Lists every name in a folder, hidden and system entries included, without "." and "..". The list
// is sorted so comparisons do not depend on the order the file system returns, and a folder that
// does not exist gives an empty list.
QStringList entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The base name the program gives the archive pair of a key.
QString baseName(const QString& keyPath) {
    // Example: "HKEY_CLASSES_ROOT\Directory\shell\Packer" becomes
    // "HKEY_CLASSES_ROOT_Directory_shell_Packer"; a "*" key part becomes "STAR".
    QString name = keyPath;
    return name.replace(QLatin1Char('\\'), QLatin1Char('_')).replace(QLatin1Char('*'), QLatin1String("STAR"));
}

// Reads "config"."disabled_folder" from the fixture's rule.json; a missing key or a non-object
// value gives an empty string.
QString ruleFolder(const PageFixture& fixture) {
    return fixture.ruleJson()
        .value(QStringLiteral("config"))
        .toObject()
        .value(QStringLiteral("disabled_folder"))
        .toString();
}

// Flushes the error dialogs a show may queue, then forgets them.
void settle(PageFixture& fixture) {
    ContextMenuTestAccess::settle(fixture.page());
    QCoreApplication::processEvents();
    // Clearing here means a later takeShown returns only the dialogs the relocation raised.
    Dialogs::reset();
}

} // namespace

class TestRelocation : public QObject {
    Q_OBJECT

private slots:
    // Set once for the run, so every dialog is recorded for takeShown instead of waiting for a
    // user.
    void initTestCase() { Dialogs::setIntercept(true); }
    void init() { Dialogs::reset(); }
    // Closes any modal widget a failed check left open and forgets the recorded dialogs, so the
    // next test starts from nothing.
    void cleanup() {
        closeModalWidgets();
        Dialogs::reset();
    }

    void refusedWhileEntriesAreDisabled();
    void cancelledPickerChangesNothing();
    void sameFolderInAnotherLetterCase();
    void nonEmptyChoiceAsksAgain();
    void missingFolderReplacedByNewOne_data();
    void missingFolderReplacedByNewOne();
    void previousFolderDisposal_data();
    void previousFolderDisposal();
    void previousFolderHoldingTheNewOneIsKept_data();
    void previousFolderHoldingTheNewOneIsKept();
    void ruleFileThatCannotTakeTheFolder_data();
    void ruleFileThatCannotTakeTheFolder();
};

void TestRelocation::refusedWhileEntriesAreDisabled() {
    PageFixture fixture(ruleJsonWith({}));
    const QString archived = QStringLiteral("HKEY_CLASSES_ROOT\\Directory\\shell\\Packer");
    const QString storage = fixture.path(QStringLiteral("disabled"));
    // The .txt info file and the .reg export, both named by baseName, form the pair that the scan
    // lists as one disabled entry.
    QVERIFY(writeFile(storage + QLatin1Char('/') + baseName(archived) + QStringLiteral(".txt"),
                      infoOf(archived, QStringLiteral("Pack here"))));
    QVERIFY(writeFile(storage + QLatin1Char('/') + baseName(archived) + QStringLiteral(".reg"),
                      exportOf(archived)));
    settle(fixture);
    // The refusal path is only exercised if the scan really listed the pair as disabled.
    QVERIFY(!ContextMenuTestAccess::disabled(fixture.page()).isEmpty());
    const QByteArray before = fixture.ruleJsonBytes();
    // A folder is queued anyway: if the picker opened, a second record would appear and the folder
    // could change.
    Dialogs::setNextDirectory(fixture.path(QStringLiteral("elsewhere")));

    ContextMenuTestAccess::selectFolder(fixture.page());

    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Kind::Warning);
    QCOMPARE(shown.first().title, QStringLiteral("Action Required"));
    QCOMPARE(shown.first().text,
             QStringLiteral(
                 "You have disabled items in the current storage folder.\n\nPlease click 'Restore All' to "
                 "move these items back to the Registry before changing the folder location."));
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), storage);
    QCOMPARE(fixture.ruleJsonBytes(), before);
    // Both files of the pair are still in the storage folder.
    QCOMPARE(entries(storage).size(), 2);
}

void TestRelocation::cancelledPickerChangesNothing() {
    PageFixture fixture(ruleJsonWith({}));
    const QString storage = fixture.path(QStringLiteral("disabled"));
    QVERIFY(QDir().mkpath(storage));
    settle(fixture);
    const QByteArray before = fixture.ruleJsonBytes();
    const QString status = fixture.status();

    // No folder is queued, so the picker returns nothing, as if cancelled.
    ContextMenuTestAccess::selectFolder(fixture.page());

    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Kind::Directory);
    QCOMPARE(shown.first().title, kPickerCaption);
    QCOMPARE(shown.first().text, storage); // starts in the current storage folder
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), storage);
    QCOMPARE(fixture.ruleJsonBytes(), before);
    QCOMPARE(fixture.status(), status);
    // The current folder is not removed on cancel.
    QVERIFY(QFileInfo(storage).isDir());
}

void TestRelocation::sameFolderInAnotherLetterCase() {
    PageFixture fixture(ruleJsonWith({}));
    const QString storage = fixture.path(QStringLiteral("disabled"));
    QVERIFY(QDir().mkpath(storage));
    settle(fixture);
    const QByteArray before = fixture.ruleJsonBytes();
    // Same folder as storage, but in upper case and with a trailing slash. The page treats it as
    // unchanged, shows "No Change" after the picker, and keeps both its folder and the rule file.
    Dialogs::setNextDirectory(fixture.path(QStringLiteral("DISABLED/")));

    ContextMenuTestAccess::selectFolder(fixture.page());

    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(titles(shown), QStringLiteral("<picker>, No Change"));
    QCOMPARE(shown.last().kind, Kind::Information);
    QCOMPARE(shown.last().text,
             QStringLiteral("The new folder is the same as the original one.\nNo changes will be made."));
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), storage);
    QCOMPARE(fixture.ruleJsonBytes(), before);
    QVERIFY(QFileInfo(storage).isDir());
}

void TestRelocation::nonEmptyChoiceAsksAgain() {
    PageFixture fixture(ruleJsonWith({}));
    QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("disabled"))));
    settle(fixture);
    const QString crowded = fixture.path(QStringLiteral("crowded"));
    // The only entry in this folder is a hidden dot-file; it still makes the folder count as not
    // empty.
    QVERIFY(writeFile(crowded + QStringLiteral("/.folder-settings"), "x"));
    const QString empty = fixture.path(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    // Two answers are queued. The first picker returns the crowded folder, the warning reopens the
    // picker, and the second answer is taken.
    Dialogs::setNextDirectory(crowded);
    Dialogs::setNextDirectory(empty);

    ContextMenuTestAccess::selectFolder(fixture.page());

    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(titles(shown), QStringLiteral("<picker>, Invalid Selection, <picker>, Success"));
    QCOMPARE(shown.at(1).kind, Kind::Warning);
    QCOMPARE(shown.at(1).text,
             QStringLiteral("The selected folder is NOT empty.\n\nPlease select an empty folder."));
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), empty);
    QCOMPARE(ruleFolder(fixture), empty);
    // The refused folder keeps its content.
    QCOMPARE(entries(crowded), QStringList{QStringLiteral(".folder-settings")});
}

void TestRelocation::missingFolderReplacedByNewOne_data() {
    // Whether the chosen folder exists before the pick; when false, the page has to create it.
    QTest::addColumn<bool>("create");
    QTest::newRow("chosen folder exists") << true;
    QTest::newRow("chosen folder is made") << false;
}

void TestRelocation::missingFolderReplacedByNewOne() {
    QFETCH(bool, create);
    // rule.json names a storage folder that is gone, and no fallback exists.
    PageFixture fixture(ruleJsonWith({QStringLiteral("git")}, QStringLiteral("/nonexistent/olvex-store")));
    settle(fixture);
    // With the stored path gone, the page marks its folder invalid before any relocation.
    QVERIFY(!ContextMenuTestAccess::folderValid(fixture.page()));
    const QJsonObject original = fixture.ruleJson();
    const QString chosen = fixture.path(QStringLiteral("store/new"));
    if (create)
        QVERIFY(QDir().mkpath(chosen));
    // The trailing slash is given on purpose: the folder that is stored and reported must be the
    // chosen path without it.
    Dialogs::setNextDirectory(chosen + QLatin1Char('/'));

    ContextMenuTestAccess::selectFolder(fixture.page());

    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(titles(shown), QStringLiteral("<picker>, Success"));
    // The picker opens at the stored path even though that path does not exist.
    QCOMPARE(shown.first().text, QStringLiteral("/nonexistent/olvex-store"));
    QCOMPARE(shown.last().kind, Kind::Information);
    QCOMPARE(shown.last().text, kSuccessText);

    ContextMenuWidget& page = fixture.page();
    QVERIFY(QFileInfo(chosen).isDir());
    QVERIFY(ContextMenuTestAccess::folderValid(page));
    QCOMPARE(ContextMenuTestAccess::folder(page), chosen);
    QCOMPARE(ContextMenuTestAccess::configFolder(page), chosen);
    QVERIFY(ContextMenuTestAccess::description(page)->text().startsWith(
        QStringLiteral("Disabled Menu Location: ") + chosen + QStringLiteral("<br>")));
    // The list is rebuilt after the switch, so the counts are written again; nothing is disabled
    // because the new folder is empty.
    QCOMPARE(fixture.status(), QStringLiteral("Total: 1 (Active: 1 | Disabled: 0)"));

    // Only "config"."disabled_folder" changed.
    QJsonObject expected = original;
    QJsonObject config = expected.value(QStringLiteral("config")).toObject();
    config.insert(QStringLiteral("disabled_folder"), chosen);
    expected.insert(QStringLiteral("config"), config);
    // Comparing whole objects shows that no other key was added or rewritten.
    QCOMPARE(fixture.ruleJson(), expected);
}

void TestRelocation::previousFolderDisposal_data() {
    // Each file is given as "name" or "name=variant"; a name ending in "/" makes a subfolder, and
    // the variants are turned into content in previousFolderDisposal.
    QTest::addColumn<QStringList>("files"); // written into the previous storage folder after the scan
    QTest::addColumn<bool>("scanned");      // false: the click comes before any scan of the registry
    QTest::addColumn<QStringList>("kept");  // left in the previous folder; empty: the folder is gone

    // viewer names the pair of kViewerKey; deleted names the pair of a key the registry does not
    // hold.
    const QString viewer = baseName(kViewerKey);
    const QString deleted = baseName(QStringLiteral("HKEY_CLASSES_ROOT\\Directory\\shell\\Packer"));
    const QStringList viewerPair{viewer + QStringLiteral(".reg"), viewer + QStringLiteral(".txt")};

    QTest::newRow("empty folder") << QStringList() << true << QStringList();
    QTest::newRow("pair of a key in the registry") << viewerPair << true << QStringList();
    // A .reg without its .txt is kept.
    QTest::newRow("lone export file") << QStringList{deleted + QStringLiteral(".reg")} << true
                                      << QStringList{deleted + QStringLiteral(".reg")};
    QTest::newRow("pair of a deleted key (its only copy)")
        << QStringList{deleted + QStringLiteral(".reg"), deleted + QStringLiteral(".txt")} << true
        << QStringList{deleted + QStringLiteral(".reg"), deleted + QStringLiteral(".txt")};
    // Files named with a "~2" suffix are still recognised as the viewer key's pair and are removed
    // with the folder.
    QTest::newRow("pair under the name of a clash")
        << QStringList{viewer + QStringLiteral("~2.reg"), viewer + QStringLiteral("~2.txt")} << true
        << QStringList();
    // Without a scan, the page has not seen the key in the registry, so the pair stays.
    QTest::newRow("pair before any scan") << viewerPair << false << viewerPair;
    // The pair is removed, but the foreign file stays, and so does the folder.
    QTest::newRow("pair beside a foreign file") << (QStringList(viewerPair) << QStringLiteral("notes.md"))
                                                << true << QStringList{QStringLiteral("notes.md")};
    QTest::newRow("pair beside a subfolder")
        << (QStringList(viewerPair) << QStringLiteral("sub/")) << true << QStringList{QStringLiteral("sub")};
    // Info and export both describe the viewer key, but under a name not derived from it, so both
    // are kept.
    QTest::newRow("info file under a foreign name")
        << QStringList{QStringLiteral("renamed.reg"), QStringLiteral("renamed.txt")} << true
        << QStringList{QStringLiteral("renamed.reg"), QStringLiteral("renamed.txt")};
    // The .reg exports a different key than the info file names, so the pair is kept.
    QTest::newRow("export of another key")
        << QStringList{viewer + QStringLiteral(".reg=scan"), viewer + QStringLiteral(".txt")} << true
        << viewerPair;
    QTest::newRow("export that is no export")
        << QStringList{viewer + QStringLiteral(".reg=text"), viewer + QStringLiteral(".txt")} << true
        << viewerPair;
    // A pair whose key lies outside HKEY_CLASSES_ROOT is kept.
    QTest::newRow("info file outside HKEY_CLASSES_ROOT")
        << QStringList{QStringLiteral("HKEY_CURRENT_USER_Software_Tool.reg=hkcu"),
                       QStringLiteral("HKEY_CURRENT_USER_Software_Tool.txt=hkcu")}
        << true
        << QStringList{QStringLiteral("HKEY_CURRENT_USER_Software_Tool.reg"),
                       QStringLiteral("HKEY_CURRENT_USER_Software_Tool.txt")};
}

void TestRelocation::previousFolderDisposal() {
    QFETCH(QStringList, files);
    QFETCH(bool, scanned);
    QFETCH(QStringList, kept);

    PageFixture fixture(ruleJsonWith({}));
    const QString previous = fixture.path(QStringLiteral("disabled"));
    QVERIFY(QDir().mkpath(previous));
    // Skipping settle means no scan has run before the click, which is the "pair before any scan"
    // row.
    if (scanned)
        settle(fixture);

    const QString deletedKey = QStringLiteral("HKEY_CLASSES_ROOT\\Directory\\shell\\Packer");
    const QString hkcuKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tool");
    for (const QString& file : files) {
        // For "x.reg=scan", name is "x.reg" and variant is "scan"; without "=", the variant is
        // empty.
        const QString name = file.section(QLatin1Char('='), 0, 0);
        const QString variant = file.section(QLatin1Char('='), 1);
        const QString target = previous + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(target));
            continue;
        }
        // Files named after the viewer key describe that key and all others describe the deleted
        // key; "hkcu" and the "renamed" prefix override this.
        QString key = name.startsWith(baseName(kViewerKey)) ? kViewerKey : deletedKey;
        if (variant == QLatin1String("hkcu"))
            key = hkcuKey;
        else if (name.startsWith(QLatin1String("renamed")))
            key = kViewerKey;
        QByteArray bytes;
        if (name.endsWith(QLatin1String(".txt")))
            bytes = infoOf(key, QStringLiteral("Archived"));
        else if (name.endsWith(QLatin1String(".reg")))
            bytes = variant == QLatin1String("scan")   ? exportOf(kScanKey)
                    : variant == QLatin1String("text") ? QByteArrayLiteral("just some notes\r\n")
                                                       : exportOf(key);
        else
            bytes = "user notes";
        QVERIFY(writeFile(target, bytes));
    }
    const QString next = fixture.path(QStringLiteral("next"));
    QVERIFY(QDir().mkpath(next));
    Dialogs::setNextDirectory(next);

    ContextMenuTestAccess::selectFolder(fixture.page());

    QCOMPARE(titles(Dialogs::takeShown()), QStringLiteral("<picker>, Success"));
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), next);
    QCOMPARE(ruleFolder(fixture), next);
    QVERIFY(QFileInfo(next).isDir());
    if (kept.isEmpty())
        QVERIFY2(!QFileInfo::exists(previous), qPrintable(entries(previous).join(QLatin1Char(' '))));
    else
        QCOMPARE(entries(previous), kept);
}

void TestRelocation::previousFolderHoldingTheNewOneIsKept_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("subfolder of the previous folder") << false;
    QTest::newRow("link to the previous folder") << true;
}

void TestRelocation::previousFolderHoldingTheNewOneIsKept() {
    QFETCH(bool, link);
    PageFixture fixture(ruleJsonWith({}));
    const QString previous = fixture.path(QStringLiteral("disabled"));
    QVERIFY(QDir().mkpath(previous));
    settle(fixture);
    QString next;
    if (link) {
        // On Windows QFile::link makes a shell shortcut, a file that the folder picker never returns;
        // folder links there are junctions and symbolic links, which Qt cannot make and Wine does
        // not (its mklink reports success and makes nothing). The row runs on the other face.
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            QSKIP("no folder link can be made here");
        // The picker does not resolve links, so the choice can be the previous folder in disguise.
        next = fixture.path(QStringLiteral("alias"));
        QVERIFY(QFile::link(previous, next));
    } else {
        // A pair that on its own would be removed, and the new folder inside the previous one.
        const QString viewer = previous + QLatin1Char('/') + baseName(kViewerKey);
        QVERIFY(writeFile(viewer + QStringLiteral(".reg"), exportOf(kViewerKey)));
        QVERIFY(
            writeFile(viewer + QStringLiteral(".txt"), infoOf(kViewerKey, QStringLiteral("Open in Viewer"))));
        next = previous + QStringLiteral("/Inner");
        QVERIFY(QDir().mkpath(next));
    }
    // This snapshot includes the viewer pair, which would be removed on its own; here it must
    // stay, because the new folder lies inside the previous one.
    const QStringList before = entries(previous);
    Dialogs::setNextDirectory(next);

    ContextMenuTestAccess::selectFolder(fixture.page());

    QCOMPARE(titles(Dialogs::takeShown()), QStringLiteral("<picker>, Success"));
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), next);
    QVERIFY(QFileInfo(previous).isDir());
    // The listing is unchanged, so "Inner" and the pair are both still present.
    QCOMPARE(entries(previous), before);
    QVERIFY(QFileInfo(next).isDir());
}

void TestRelocation::ruleFileThatCannotTakeTheFolder_data() {
    // A null QByteArray() here means no rule.json is written.
    QTest::addColumn<QByteArray>("content"); // null: no rule.json
    QTest::addColumn<bool>("writable");
    // Messages expected during the relocation; only the unwritable row logs one.
    QTest::addColumn<QStringList>("log");

    // Truncated JSON.
    QTest::newRow("not JSON") << QByteArrayLiteral("{ \"config\": { \"disabled_folder\": ") << true
                              << QStringList();
    QTest::newRow("top-level array") << QByteArrayLiteral("[\"disabled\"]") << true << QStringList();
    QTest::newRow("missing") << QByteArray() << true << QStringList();
    QTest::newRow("not writable") << ruleJsonWith({}) << false
                                  << QStringList{QStringLiteral("warning: Failed to write to rule.json")};
}

void TestRelocation::ruleFileThatCannotTakeTheFolder() {
    QFETCH(QByteArray, content);
    QFETCH(bool, writable);
    QFETCH(QStringList, log);

    // For the "missing" row the fixture gets the null content, and the check below expects no
    // rule.json at the end.
    PageFixture fixture(content);
    const QString previous = fixture.path(QStringLiteral("disabled"));
    QVERIFY(QDir().mkpath(previous));
    settle(fixture);
    const QString next = fixture.path(QStringLiteral("next"));
    QVERIFY(QDir().mkpath(next));
    const QFile::Permissions permissions = QFile::permissions(fixture.root());
    // Restores the root's permissions at scope exit, also when a check fails or QSKIP returns
    // early, so the fixture can clean up its root.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(fixture.root(), permissions); });
    if (!writable) {
        // Only owner read and execute remain on the root.
        QFile::setPermissions(fixture.root(), QFile::ReadOwner | QFile::ExeOwner);
        // If a new file can still be created, the permissions do not bind this user and the row
        // has nothing to show, so it skips.
        QFile probe(fixture.path(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QSKIP("folder permissions do not bind this user");
        }
    }
    Dialogs::setNextDirectory(next);
    // Capture starts here, so messages from the earlier scan are not compared.
    LogCapture capture;

    ContextMenuTestAccess::selectFolder(fixture.page());

    QCOMPARE(titles(Dialogs::takeShown()), QStringLiteral("<picker>, Success"));
    QCOMPARE(capture.texts(), log);
    // No rule.json is made when none existed, and an existing one keeps its exact bytes.
    QCOMPARE(QFileInfo::exists(fixture.ruleJsonPath()), !content.isNull());
    if (!content.isNull())
        QCOMPARE(fixture.ruleJsonBytes(), content);
    // The switch holds for this run; the folder the next start will look for is kept.
    QCOMPARE(ContextMenuTestAccess::folder(fixture.page()), next);
    QVERIFY(ContextMenuTestAccess::folderValid(fixture.page()));
    QVERIFY(QFileInfo(previous).isDir());
}

QTEST_MAIN(TestRelocation)
#include "tst_cm_relocation.moc"
