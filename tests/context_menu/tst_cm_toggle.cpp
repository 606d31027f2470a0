/*
 * Drives the page's toggle buttons end to end: disabling an entry exports each of its keys with
 * reg, writes an info file next to the export and deletes the key, and enabling it imports the
 * exports and removes the pairs. Clicks are handled later from the event loop, so every click is
 * followed by processEvents before anything is checked. FakeReg records each reg call and can be
 * planned to fail or to write no file, and MapRegistry supplies the entries that the list is built
 * from. The checks cover the registry calls, the files left in the storage folder, the active and
 * disabled maps, button colours, the status line, log lines and accessible names.
 */
#include "CmTestSupport.h"
#include "ContextMenuTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QTest>

class TestToggle : public QObject {
    Q_OBJECT

private slots:
    void init();
    void oneKeyRoundTrip();
    void disableFailures_data();
    void disableFailures();
    void twoKeysFirstExportFails();
    void enableWithExportRemovedByHand();
    void enableSecondImportFails();
    void ignoredClicks_data();
    void ignoredClicks();
    void clickOnARowDestroyedByARefresh();
    void archivesNeverOverwriteAnotherKeysPair();
    void enableImportsOnlyWhatWasArchived_data();
    void enableImportsOnlyWhatWasArchived();
    void keysToggleTheFocusedRowOnly_data();
    void keysToggleTheFocusedRowOnly();
    void accessibleNameFollowsTheState();

private:
    // A page over a registry with the given entries (name -> verb keys), storage folder settled,
    // list built. The fake reg does the registry work.
    std::unique_ptr<ContextMenuWidget> page(const QMap<QString, QStringList>& entries, bool admin = true);
    // Returns the file's bytes, or an empty array when it cannot be opened, so a missing file and
    // an empty one look alike.
    QByteArray read(const QString& baseName, const char* suffix) const;
    bool exists(const QString& baseName, const char* suffix) const;

    // Replaced for each test function in init.
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<FakeReg> m_reg;
    // Rebuilt by every page() call and kept so that a test can change the registry (removeTree,
    // setValue) before calling refreshList.
    std::shared_ptr<MapRegistry> m_registry;
};

namespace {

using A = ContextMenuTestAccess;
const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
// K1 and K2 lie under different parents but share the last part foo; together they form one entry
// with two keys.
const QString K1 = R + QStringLiteral("*\\shell\\foo");
const QString K2 = R + QStringLiteral("Directory\\Background\\shell\\foo");

// An info file as written: key path and name, one line break between them in text mode, which is
// carriage return and line feed on Windows.
QByteArray infoText(const QString& keyPath, const QString& name) {
    // Decided at run time, so the expected line break follows the platform the test runs on.
    const bool windows = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
    return (keyPath + QLatin1String(windows ? "\r\n" : "\n") + name).toUtf8();
}

void click(ContextMenuWidget& page, const QString& name) {
    QPushButton* button = A::findButtonByName(page, name);
    QVERIFY(button);
    button->click();
    // Delivers the queued toggle that the click started.
    QCoreApplication::processEvents();
}

// A disabled row is unchecked and styled red; a row is only counted as active when it is checked
// and styled green, and the colours are matched as text inside the style sheet.
bool isRed(QPushButton* button) {
    return !button->isChecked() && button->styleSheet().contains(QStringLiteral("background-color: #f8d7da"));
}
bool isGreen(QPushButton* button) {
    return button->isChecked() && button->styleSheet().contains(QStringLiteral("background-color: #d4edda"));
}

} // namespace

// A new FakeReg each time, so the recorded calls start empty, and the storage folder exists before
// any page looks for it.
void TestToggle::init() {
    m_root = std::make_unique<TestRoot>();
    m_root->makeStorage();
    m_reg = std::make_unique<FakeReg>();
}

// Each name is written as MUIVerb under each of its keys, so all keys of one entry carry the same
// name. The folder is settled before the list is built, since toggling requires a valid folder and
// the buttons come from the list.
std::unique_ptr<ContextMenuWidget> TestToggle::page(const QMap<QString, QStringList>& entries, bool admin) {
    m_registry = std::make_shared<MapRegistry>();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        for (const QString& key : it.value())
            m_registry->setValue(key, QStringLiteral("MUIVerb"), it.key());
    }
    auto p = makePage(m_registry, {admin, m_reg->program()});
    A::findDisabledFolder(*p);
    A::refreshList(*p);
    return p;
}

QByteArray TestToggle::read(const QString& baseName, const char* suffix) const {
    QFile file(m_root->storage() + QLatin1Char('/') + baseName + QLatin1String(suffix));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestToggle::exists(const QString& baseName, const char* suffix) const {
    return QFile::exists(m_root->storage() + QLatin1Char('/') + baseName + QLatin1String(suffix));
}

void TestToggle::oneKeyRoundTrip() {
    auto p = page({{QStringLiteral("Foo"), {K1}}});
    // The same base name the page gives the key, taken straight from ArchiveStore.
    const QString base = ArchiveStore::sanitizeFileName(K1);
    const QString regPath = QDir::toNativeSeparators(m_root->storage() + QLatin1Char('/') + base + ".reg");
    QPushButton* button = A::findButtonByName(*p, QStringLiteral("Foo"));
    LogCapture log;

    button->click();
    // Clicking only queues the work; nothing reaches reg until the event loop runs.
    QVERIFY2(m_reg->calls().isEmpty(), "the click is handled from the event loop, not inside the signal");
    QCoreApplication::processEvents();
    // The export comes first, overwriting with /y, and the key is deleted with /f only after its
    // export exists.
    QCOMPARE(m_reg->calls(), (QList<QStringList>{{"export", K1, regPath, "/y"}, {"delete", K1, "/f"}}));
    // The info file holds the key path and the name, exactly as infoText builds them.
    QCOMPARE(read(base, ".txt"), infoText(K1, QStringLiteral("Foo")));
    QVERIFY(exists(base, ".reg"));
    QVERIFY(
        log.has(QtDebugMsg,
                QStringLiteral("Archived to disabled folder: \"%1/%2.txt\"").arg(m_root->storage(), base)));
    QVERIFY(isRed(button));
    // A disabled row stays clickable so that it can be enabled again.
    QVERIFY(button->isEnabled());
    QCOMPARE(A::disabled(*p).value(QStringLiteral("Foo")), QStringList{K1});
    QVERIFY(!A::active(*p).contains(QStringLiteral("Foo")));
    // The counts are of entries, not of keys.
    QCOMPARE(A::status(*p)->text(), QStringLiteral("Total: 1 (Active: 0 | Disabled: 1)"));

    button->click();
    QCoreApplication::processEvents();
    // Enabling adds exactly one call, an import of the archived export.
    QCOMPARE(m_reg->calls().size(), 3);
    QCOMPARE(m_reg->calls().last(), (QStringList{"import", regPath}));
    // After a successful import, both files of the pair are removed.
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    QVERIFY(isGreen(button));
    QCOMPARE(A::active(*p).value(QStringLiteral("Foo")), QStringList{K1});
    QCOMPARE(A::status(*p)->text(), QStringLiteral("Total: 1 (Active: 1 | Disabled: 0)"));
}

// Each row makes one step of disabling go wrong, either by planning a reg failure or, in the row
// with no operation, by blocking the info file, and it lists the reg operations run, the suffixes
// left on disk and the expected log lines.
void TestToggle::disableFailures_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("files"); // suffixes left in the storage folder
    QTest::addColumn<QStringList>("logs");  // level letter + text; %1 = storage folder, %2 = base name

    // The key as the log lines print it: in quotes, with every backslash doubled.
    const QString key = QStringLiteral("\"HKEY_CLASSES_ROOT\\\\*\\\\shell\\\\foo\"");
    // The export exits with 1, so nothing is deleted and no file stays behind.
    QTest::newRow("export fails") << "export"
                                  << "1" << QStringList{"export"} << QStringList()
                                  << QStringList{"C Registry export failed for: " + key,
                                                 "W Skipping delete because backup failed for: " + key};
    // The export reports success but writes nothing; the page checks for the file and does not
    // delete the key.
    QTest::newRow("export writes no file")
        << "export"
        << "nofile" << QStringList{"export"} << QStringList()
        << QStringList{"C Export reported success but file is missing: \"%1/%2.reg\"",
                       "W Skipping delete because backup failed for: " + key};
    // The export succeeds but its info file cannot be created, so the export is deleted again and
    // the key is kept.
    QTest::newRow("info file cannot be written")
        << ""
        << "" << QStringList{"export"} << QStringList()
        << QStringList{"C Failed to create info file, deleting orphan reg file.",
                       "W Skipping delete because backup failed for: " + key};
    // The delete fails after a complete archive: the pair stays on disk, and the entry stays
    // active.
    QTest::newRow("delete fails") << "delete"
                                  << "1" << QStringList{"export", "delete"} << QStringList{".reg", ".txt"}
                                  << QStringList{"W Failed to delete registry key: " + key};
}

void TestToggle::disableFailures() {
    QFETCH(QString, operation);
    QFETCH(QString, action);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, files);
    QFETCH(QStringList, logs);

    const QString base = ArchiveStore::sanitizeFileName(K1);
    if (!operation.isEmpty()) {
        // Applies to the first call of that operation.
        m_reg->plan(operation, 1, action);
    } else {
        // A link into a folder that does not exist: the info file cannot be created there.
        const QString link = m_root->storage() + QLatin1Char('/') + base + QStringLiteral(".txt");
        // The link points into a folder that does not exist, so writing through it fails; on
        // platforms without symbolic links the row is skipped.
        QFile::link(m_root->filePath(QStringLiteral("nowhere/x.txt")), link);
        if (!QFileInfo(link).isSymLink())
            QSKIP("symbolic links are not available here");
        files = QStringList{".txt"}; // the dangling link itself
    }
    auto p = page({{QStringLiteral("Foo"), {K1}}});
    LogCapture log;
    click(*p, QStringLiteral("Foo"));

    QCOMPARE(m_reg->operations(), calls);
    QStringList left;
    // QDir::System is needed for the dangling link to be listed; mid drops the base name, so base
    // + ".reg" becomes ".reg".
    for (const QString& name : QDir(m_root->storage()).entryList(QDir::Files | QDir::System, QDir::Name))
        left << name.mid(base.size());
    QCOMPARE(left, files);
    const QMap<QChar, QtMsgType> levels{{'C', QtCriticalMsg}, {'W', QtWarningMsg}};
    for (const QString& line : logs) {
        // Drops the level letter and its blank, then fills %1 with the storage folder and %2 with
        // the base name.
        const QString text = line.mid(2).arg(m_root->storage(), base);
        QVERIFY2(log.has(levels.value(line.at(0)), text), qPrintable(text));
    }
    // Nothing was both archived and deleted: the entry and its row stay as they were.
    QVERIFY(A::active(*p).contains(QStringLiteral("Foo")));
    QVERIFY(A::disabled(*p).isEmpty());
    QPushButton* button = A::findButtonByName(*p, QStringLiteral("Foo"));
    QVERIFY(isGreen(button));
    QVERIFY(button->isEnabled());
}

// With two keys, the first export fails while the second key is still exported and deleted, so
// only K2 leaves a pair.
void TestToggle::twoKeysFirstExportFails() {
    m_reg->plan(QStringLiteral("export"), 1, QStringLiteral("1"));
    auto p = page({{QStringLiteral("Foo"), {K1, K2}}});
    click(*p, QStringLiteral("Foo"));
    QCOMPARE(m_reg->operations(), (QStringList{"export", "export", "delete"}));
    QCOMPARE(m_reg->calls().last(), (QStringList{"delete", K2, "/f"}));
    QCOMPARE(filesIn(m_root->storage()), (QStringList{ArchiveStore::sanitizeFileName(K2) + ".reg",
                                                      ArchiveStore::sanitizeFileName(K2) + ".txt"}));
    // The whole entry moves, the key that could not be archived included.
    QCOMPARE(A::disabled(*p).value(QStringLiteral("Foo")), (QStringList{K1, K2}));
    QVERIFY(!A::active(*p).contains(QStringLiteral("Foo")));
    QVERIFY(isRed(A::findButtonByName(*p, QStringLiteral("Foo"))));
}

// The pair is written without an export, and the registry is empty, so the entry is known only
// from its info file and shows as disabled. Enabling then runs no import, removes the info file
// and marks the entry active.
void TestToggle::enableWithExportRemovedByHand() {
    m_root->writePair(ArchiveStore::sanitizeFileName(K1), K1 + QStringLiteral("\nFoo"), QByteArray());
    auto p = page({});
    QVERIFY(isRed(A::findButtonByName(*p, QStringLiteral("Foo"))));
    click(*p, QStringLiteral("Foo"));
    QVERIFY(m_reg->calls().isEmpty());
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    QVERIFY(isGreen(A::findButtonByName(*p, QStringLiteral("Foo"))));
    QCOMPARE(A::active(*p).value(QStringLiteral("Foo")), QStringList{K1});
}

// Both keys are archived, and the second import exits with 1 while the first succeeds.
void TestToggle::enableSecondImportFails() {
    for (const QString& key : {K1, K2})
        m_root->writePair(ArchiveStore::sanitizeFileName(key), key + QStringLiteral("\nFoo"),
                          exportText(key));
    m_reg->plan(QStringLiteral("import"), 2, QStringLiteral("1"));
    auto p = page({});
    click(*p, QStringLiteral("Foo"));
    QCOMPARE(m_reg->operations(), (QStringList{"import", "import"}));
    // After a partial enable, all four files stay and the entry stays disabled with both keys.
    QCOMPARE(filesIn(m_root->storage()).size(), 4);
    QVERIFY(isRed(A::findButtonByName(*p, QStringLiteral("Foo"))));
    QCOMPARE(A::disabled(*p).value(QStringLiteral("Foo")).size(), 2);

    // The next click imports both keys again; once both succeed, every pair is removed.
    click(*p, QStringLiteral("Foo"));
    QCOMPARE(m_reg->operations(), (QStringList{"import", "import", "import", "import"}));
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    QVERIFY(isGreen(A::findButtonByName(*p, QStringLiteral("Foo"))));
}

// Three cases in which a toggle must do nothing: no admin rights, an invalid storage folder, and a
// name found in neither map.
void TestToggle::ignoredClicks_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("folderValid");
    QTest::addColumn<QString>("name");
    QTest::newRow("read-only") << false << true << QStringLiteral("Foo");
    QTest::newRow("storage folder invalid") << true << false << QStringLiteral("Foo");
    QTest::newRow("entry known nowhere") << true << true << QStringLiteral("Ghost");
}

void TestToggle::ignoredClicks() {
    QFETCH(bool, admin);
    QFETCH(bool, folderValid);
    QFETCH(QString, name);
    auto p = page({{QStringLiteral("Foo"), {K1}}}, admin);
    // The accessor returns a reference, so this overrides what the folder search settled.
    A::folderValid(*p) = folderValid;
    const ItemKeyMap activeBefore = A::active(*p);
    // A free checked button handed straight to toggle; after an ignored toggle it must still be
    // enabled, checked and unstyled.
    QPushButton probe;
    probe.setCheckable(true);
    probe.setChecked(true);
    const QString styleBefore = probe.styleSheet();
    A::toggle(*p, name, &probe);
    QVERIFY(m_reg->calls().isEmpty());
    QCOMPARE(A::active(*p), activeBefore);
    QVERIFY(A::disabled(*p).isEmpty());
    QVERIFY(probe.isEnabled());
    QVERIFY(probe.isChecked());
    QCOMPARE(probe.styleSheet(), styleBefore);
}

void TestToggle::clickOnARowDestroyedByARefresh() {
    auto p = page({{QStringLiteral("Foo"), {K1}}});
    // A QPointer, so the deletion of the button by the rebuild shows up as null.
    QPointer<QPushButton> button = A::findButtonByName(*p, QStringLiteral("Foo"));
    LogCapture log;
    button->click();
    // The list is rebuilt before the queued click is delivered (the rescan itself lets the event
    // loop run once); the old row is gone by then.
    A::refreshList(*p);
    QVERIFY(button.isNull());
    QCoreApplication::processEvents();
    // The queued click finds no row, runs no reg call and leaves the entry active, logging why.
    QVERIFY(m_reg->calls().isEmpty());
    QVERIFY(A::active(*p).contains(QStringLiteral("Foo")));
    QVERIFY(log.has(QtDebugMsg, QStringLiteral("Ignoring a click on a row removed by a refresh: \"Foo\"")));
}

void TestToggle::archivesNeverOverwriteAnotherKeysPair() {
    // Two keys whose names differ only in characters a file name cannot hold share one base name.
    const QString first = R + QStringLiteral("*\\shell\\a:b");
    const QString second = R + QStringLiteral("*\\shell\\ab");
    const QString third = R + QStringLiteral("*\\shell\\c");
    const QString base = ArchiveStore::sanitizeFileName(first);
    // The key a:b loses its colon, so it gets the same base name as ab.
    QCOMPARE(ArchiveStore::sanitizeFileName(second), base);
    // An export without its info file may be the only copy of some key: it is never reused either.
    const QString orphanBase = ArchiveStore::sanitizeFileName(third);
    QFile orphan(m_root->storage() + QLatin1Char('/') + orphanBase + ".reg");
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    // An export with no info file at the third key's base name.
    orphan.write("only copy");
    orphan.close();

    auto p = page({{QStringLiteral("First"), {first}},
                   {QStringLiteral("Second"), {second}},
                   {QStringLiteral("Third"), {third}}});
    LogCapture log;
    // First takes the plain base name; Second finds it taken by First's pair and moves to base~2;
    // Third finds the export already at its base name and moves to orphanBase~2.
    click(*p, QStringLiteral("First"));
    click(*p, QStringLiteral("Second"));
    click(*p, QStringLiteral("Third"));
    QCOMPARE(read(base, ".txt"), infoText(first, QStringLiteral("First")));
    QCOMPARE(read(base + "~2", ".txt"), infoText(second, QStringLiteral("Second")));
    QVERIFY(read(base, ".reg").contains(QStringLiteral("[%1]").arg(first).toUtf8()));
    QVERIFY(read(base + "~2", ".reg").contains(QStringLiteral("[%1]").arg(second).toUtf8()));
    QCOMPARE(read(orphanBase, ".reg"), QByteArray("only copy"));
    QCOMPARE(read(orphanBase + "~2", ".txt"), infoText(third, QStringLiteral("Third")));
    QVERIFY(
        log.has(QtDebugMsg, QStringLiteral("Archive name taken by another key, archiving \"%1\" as \"%2~2\"")
                                .arg(QString(second).replace('\\', QStringLiteral("\\\\")), base)));

    // A rescan finds every pair under its own entry, and enabling one touches only its own pair.
    for (const QString& key : {first, second, third})
        m_registry->removeTree(key); // what the deletes did to the real registry
    // The rescan lists each pair under the entry named in its own info file.
    A::refreshList(*p);
    QCOMPARE(A::disabled(*p).value(QStringLiteral("Second")), QStringList{second});
    QCOMPARE(A::disabled(*p).value(QStringLiteral("Third")), QStringList{third});
    click(*p, QStringLiteral("Second"));
    // Only base~2.reg is imported, and First's pair at the plain base name is left as it was.
    QCOMPARE(m_reg->calls().last(),
             (QStringList{"import", QDir::toNativeSeparators(m_root->storage() + "/" + base + "~2.reg")}));
    QVERIFY(!exists(base + "~2", ".txt") && !exists(base + "~2", ".reg"));
    QVERIFY(exists(base, ".txt") && exists(base, ".reg"));
    QVERIFY(isGreen(A::findButtonByName(*p, QStringLiteral("Second"))));
    QVERIFY(isRed(A::findButtonByName(*p, QStringLiteral("First"))));

    // A key that is back in the registry while its pair still exists is archived into its own pair again.
    m_registry->setValue(third, QStringLiteral("MUIVerb"), QStringLiteral("Third"));
    A::refreshList(*p);
    // The key already has its pair at orphanBase~2, so disabling it again reuses that pair rather
    // than creating orphanBase~3, and the last call is the delete.
    click(*p, QStringLiteral("Third"));
    QCOMPARE(m_reg->calls().last(), (QStringList{"delete", third, "/f"}));
    QVERIFY(!exists(orphanBase + "~3", ".txt"));
    QCOMPARE(read(orphanBase + "~2", ".txt"), infoText(third, QStringLiteral("Third")));
    QCOMPARE(read(orphanBase, ".reg"), QByteArray("only copy"));
}

// Each row places one export for K1 and says whether enabling may import it; only exports whose
// sections all name K1 or keys below it are imported.
void TestToggle::enableImportsOnlyWhatWasArchived_data() {
    QTest::addColumn<QByteArray>("regContent");
    QTest::addColumn<bool>("imported");

    // Builds the text of a registry export: the header line, then the given sections, all with
    // CRLF line breaks.
    const auto reg = [](const QString& body) {
        return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n%1\r\n").arg(body).toUtf8();
    };
    // K1 and K1\command both lie within K1, so the import runs.
    QTest::newRow("its own key and subkey")
        << reg(QStringLiteral("[%1]\r\n@=\"Foo\"\r\n\r\n[%1\\command]\r\n@=\"foo.exe\"\r\n").arg(K1)) << true;
    // One section names a key outside K1, so the whole file is refused.
    QTest::newRow("another key too")
        << reg(QStringLiteral(
                   "[%1]\r\n\r\n[HKEY_CLASSES_ROOT\\exefile\\shell\\open\\command]\r\n@=\"evil.exe\"\r\n")
                   .arg(K1))
        << false;
    // The section [K1bar] begins with the text of K1 but names a different key, so a match on the
    // text prefix alone is not enough.
    QTest::newRow("a sibling with a longer name")
        << reg(QStringLiteral("[%1bar]\r\n@=\"x\"\r\n").arg(K1)) << false;
    // A section starting with a minus removes K1's parent and is refused.
    QTest::newRow("deletes its parent") << reg(QStringLiteral("[-HKEY_CLASSES_ROOT\\*\\shell]\r\n")) << false;
    QTest::newRow("outside HKEY_CLASSES_ROOT")
        << reg(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\x]\r\n@=\"x\"\r\n")) << false;
    // Bytes without the export header are refused.
    QTest::newRow("not a registry file") << QByteArray("MZ\x90\x00 binary") << false;
}

void TestToggle::enableImportsOnlyWhatWasArchived() {
    QFETCH(QByteArray, regContent);
    QFETCH(bool, imported);
    const QString base = ArchiveStore::sanitizeFileName(K1);
    m_root->writePair(base, K1 + QStringLiteral("\nFoo"), regContent);
    auto p = page({});
    LogCapture log;
    click(*p, QStringLiteral("Foo"));

    // A refused file runs no reg call, keeps the pair, leaves the row red and logs a warning
    // starting with "Refusing to import".
    QCOMPARE(m_reg->operations(), imported ? QStringList{"import"} : QStringList());
    QCOMPARE(filesIn(m_root->storage()).isEmpty(), imported);
    QPushButton* button = A::findButtonByName(*p, QStringLiteral("Foo"));
    QCOMPARE(isGreen(button), imported);
    QCOMPARE(isRed(button), !imported);
    QCOMPARE(A::disabled(*p).contains(QStringLiteral("Foo")), !imported);
    bool warned = false;
    for (const auto& line : log.lines())
        warned = warned ||
                 (line.first == QtWarningMsg && line.second.startsWith(QStringLiteral("Refusing to import")));
    QCOMPARE(warned, !imported);
}

// The three keys that press a focused button.
void TestToggle::keysToggleTheFocusedRowOnly_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Three rows, so a press that reached the wrong row would be seen. Two presses on Foo must disable
// it and then enable it again.
void TestToggle::keysToggleTheFocusedRowOnly() {
    QFETCH(int, key);
    const QString bar = R + QStringLiteral("*\\shell\\bar");
    const QString zed = R + QStringLiteral("*\\shell\\zed");
    auto p =
        page({{QStringLiteral("Bar"), {bar}}, {QStringLiteral("Foo"), {K1}}, {QStringLiteral("Zed"), {zed}}});
    // Showing the page runs a rescan that rebuilds the list; QTRY waits until the old button is
    // deleted before the new one is looked up.
    QPointer<QPushButton> beforeShow = A::findButtonByName(*p, QStringLiteral("Foo"));
    p->show();
    p->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.get()));
    QTRY_VERIFY(beforeShow.isNull()); // the rescan of the show has rebuilt the list
    QPushButton* foo = A::findButtonByName(*p, QStringLiteral("Foo"));
    foo->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), foo);

    // Each press goes wherever the focus is, as a keyboard's does.
    for (int press = 0; press < 2; ++press) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The press goes to whatever widget holds the focus, not straight to Foo.
        QTest::keyClick(focused, Qt::Key(key));
        QCoreApplication::processEvents(); // the toggle runs queued
        // The focus must still be on the Foo row after the toggle, so that the second press
        // reaches it again.
        QTRY_COMPARE(QApplication::focusWidget(), foo);
    }
    const QString regPath = QDir::toNativeSeparators(m_root->storage() + QLatin1Char('/') +
                                                     ArchiveStore::sanitizeFileName(K1) + ".reg");
    // Exactly one disable and one enable of K1; Bar and Zed get no calls.
    QCOMPARE(m_reg->calls(),
             (QList<QStringList>{{"export", K1, regPath, "/y"}, {"delete", K1, "/f"}, {"import", regPath}}));
    QVERIFY(isGreen(foo));
    QVERIFY(isGreen(A::findButtonByName(*p, QStringLiteral("Bar"))));
    QVERIFY(isGreen(A::findButtonByName(*p, QStringLiteral("Zed"))));
}

// The accessible name reads "name, state, count" and uses "key" for one key and "keys" otherwise,
// for example "Foo, active, 2 keys" for K1 and K2.
void TestToggle::accessibleNameFollowsTheState() {
    const QString bar = R + QStringLiteral("*\\shell\\bar");
    auto p = page({{QStringLiteral("Foo"), {K1, K2}}, {QStringLiteral("Bar"), {bar}}});
    const auto spoken = [&p](const char* name) {
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(A::findButtonByName(*p, name));
        // An empty string when no accessible interface exists for the button.
        return row ? row->text(QAccessible::Name) : QString();
    };
    QCOMPARE(spoken("Foo"), QStringLiteral("Foo, active, 2 keys"));
    QCOMPARE(spoken("Bar"), QStringLiteral("Bar, active, 1 key"));
    click(*p, QStringLiteral("Foo"));
    QCOMPARE(spoken("Foo"), QStringLiteral("Foo, disabled, 2 keys"));
    click(*p, QStringLiteral("Foo"));
    QCOMPARE(spoken("Foo"), QStringLiteral("Foo, active, 2 keys"));
    QCOMPARE(spoken("Bar"), QStringLiteral("Bar, active, 1 key"));
}

QTEST_MAIN(TestToggle)
#include "tst_cm_toggle.moc"
