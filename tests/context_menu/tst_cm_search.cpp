/*
 * Tests the search field above the list and the details the page gives about an entry. registry()
 * fills a MapRegistry with four active entries: one spread over two keys, and one shell extension
 * handler traced through its class key. init adds a switched-off Zip Tool that exists only as an
 * archive pair, so the scanned page lists five rows. Search hides rows whose name or key paths
 * contain the trimmed text, ignoring case, while keeping the same row widgets and adding "|
 * Showing n" to the status. Other tests cover tooltips added on request, the details dialog, and a
 * sandbox hive read with the shipped rules.
 */
#include "CmTestSupport.h"
#include "ContextMenuTestSupport.h"
#include "platform/HiveRegistryReader.h"
#include "platform/IndirectString.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The search field above the list and what the page tells about an entry.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchHidesRowsWithoutRebuilding_data();
    void searchHidesRowsWithoutRebuilding();
    void filterSurvivesRescansAndRecounts();
    void escapeClearsTheField();
    void rowTooltipsAddDetailsAfterTheirOwnText_data();
    void rowTooltipsAddDetailsAfterTheirOwnText();
    void detailsDialogFromTheRowOrTheKeyboard_data();
    void detailsDialogFromTheRowOrTheKeyboard();
    void seedHiveNamesResolvedWithTheShippedRules();

private:
    std::unique_ptr<ContextMenuWidget> page(bool admin = true);

    std::unique_ptr<TestRoot> m_root;
};

namespace {

using A = ContextMenuTestAccess;
const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
// The class id that the handler key names and that its CLSID key is filed under.
const QString kClsid = QStringLiteral("{23170F69-40C1-278A-1000-000100020000}");
const QString kZipKey = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\ZipTool");

std::shared_ptr<MapRegistry> registry() {
    auto reg = std::make_shared<MapRegistry>();
    // The same verb is set in two places, so it becomes one entry with two key paths.
    for (const QString& place : {QStringLiteral("*"), QStringLiteral("Directory\\Background")}) {
        reg->setValue(R + place + QStringLiteral("\\shell\\LoomCode"), QStringLiteral("MUIVerb"),
                      QStringLiteral("Open with Loom Code"));
        reg->setValue(R + place + QStringLiteral("\\shell\\LoomCode\\command"), QStringLiteral("."),
                      QStringLiteral("loom.exe \"%V\""));
    }
    // The handler key's "." value names the class; the InprocServer32 value below gives the DLL
    // that the tooltip reports.
    reg->setValue(R + QStringLiteral("Drive\\shellex\\ContextMenuHandlers\\Archiver"), QStringLiteral("."),
                  kClsid);
    reg->setValue(R + QStringLiteral("CLSID\\") + kClsid + QStringLiteral("\\InprocServer32"),
                  QStringLiteral("."), QStringLiteral("C:\\Acme\\acme-shell.dll"));
    // This key has no MUIVerb, so its "." value becomes the display name.
    reg->setValue(R + QStringLiteral("SystemFileAssociations\\.pdf\\shell\\FolioPrint"), QStringLiteral("."),
                  QStringLiteral("Print with Folio"));
    reg->setValue(R + QStringLiteral("SystemFileAssociations\\image\\shell\\rotate90"),
                  QStringLiteral("MUIVerb"), QStringLiteral("Rotate right"));
    return reg;
}

// A row's name is the label that is the first item of its widget's layout; hidden rows are
// skipped.
QStringList visibleNames(ContextMenuWidget& page) {
    QStringList names;
    QListWidget* list = A::list(page);
    for (int row = 0; row < list->count(); ++row) {
        if (list->isRowHidden(row))
            continue;
        QWidget* button = list->itemWidget(list->item(row));
        names << qobject_cast<QLabel*>(button->layout()->itemAt(0)->widget())->text();
    }
    return names;
}

// Collects widget pointers so a test can tell kept rows from rebuilt ones.
QList<QWidget*> rowWidgets(ContextMenuWidget& page) {
    QList<QWidget*> rows;
    QListWidget* list = A::list(page);
    for (int row = 0; row < list->count(); ++row)
        rows << list->itemWidget(list->item(row));
    return rows;
}

QLineEdit* searchField(ContextMenuWidget& page) {
    return page.findChild<QLineEdit*>(QStringLiteral("searchField"));
}

// Sends the ToolTip help event a hover would send, because details are only added when asked for,
// and then returns the resulting text.
QString tooltipOf(QPushButton* button) {
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(button, &help);
    return button->toolTip();
}

} // namespace

void TestSearch::init() {
    // arg(kZipKey, "%1") puts the key in %1 and a literal "%1" in %2, so the exported command
    // reads zip.exe "%1".
    m_root = std::make_unique<TestRoot>();
    // A switched-off entry: its key is only in its export file.
    m_root->writePair(
        QStringLiteral("zip"), kZipKey + QStringLiteral("\nZip Tool"),
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"Zip Tool\"\r\n\r\n"
                       "[%1\\command]\r\n@=\"zip.exe \\\"%2\\\"\"\r\n\r\n")
            .arg(kZipKey, QStringLiteral("%1"))
            .toUtf8());
}

void TestSearch::cleanup() {
    m_root.reset();
}

std::unique_ptr<ContextMenuWidget> TestSearch::page(bool admin) {
    auto w = makePage(registry(), {admin, {}});
    A::findDisabledFolder(*w);
    // Called after findDisabledFolder, so the switched-off pair is read from storage.
    A::refreshList(*w);
    return w;
}

void TestSearch::searchHidesRowsWithoutRebuilding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visible");
    const QStringList all{"Archiver", "Open with Loom Code", "Print with Folio", "Rotate right", "Zip Tool"};
    QTest::newRow("name part") << "loom" << QStringList{"Open with Loom Code"};
    QTest::newRow("other case") << "PRINT WITH" << QStringList{"Print with Folio"};
    QTest::newRow("key path part") << "SystemFileAssociations"
                                   << QStringList{"Print with Folio", "Rotate right"};
    // The C++ text is background\shell, which matches only Loom's second key path, ignoring case.
    QTest::newRow("second key path only") << "background\\shell" << QStringList{"Open with Loom Code"};
    QTest::newRow("handler key") << "contextmenuhandlers" << QStringList{"Archiver"};
    // "ziptool" matches the key path ...\ZipTool, not the name "Zip Tool"; that path is known only
    // from the export file.
    QTest::newRow("switched-off entry") << "ziptool" << QStringList{"Zip Tool"};
    QTest::newRow("no match") << "nothing like it" << QStringList();
    QTest::newRow("cleared") << "" << all;
    // Trimmed to nothing, so it acts as a cleared field.
    QTest::newRow("blanks only") << "   " << all;
}

void TestSearch::searchHidesRowsWithoutRebuilding() {
    QFETCH(QString, text);
    QFETCH(QStringList, visible);
    auto w = page();
    const QList<QWidget*> before = rowWidgets(*w);
    QCOMPARE(before.size(), 5);

    QTest::keyClicks(searchField(*w), text);
    QCOMPARE(visibleNames(*w), visible);
    // Filtering hides rows but does not rebuild them: the widgets are the same.
    QCOMPARE(rowWidgets(*w), before);
    const QString counts = QStringLiteral("Total: 5 (Active: 4 | Disabled: 1)");
    // The "Showing" suffix appears only for text that is not blank.
    QCOMPARE(A::status(*w)->text(), text.trimmed().isEmpty()
                                        ? counts
                                        : counts + QStringLiteral(" | Showing %1").arg(visible.size()));
}

void TestSearch::filterSurvivesRescansAndRecounts() {
    // Not administrator, so the status line carries "[READ ONLY]".
    auto w = page(false);
    searchField(*w)->setText(QStringLiteral("with"));
    const QStringList filtered{"Open with Loom Code", "Print with Folio"};
    QCOMPARE(visibleNames(*w), filtered);
    const QString shown = QStringLiteral("Total: 5 (Active: 4 | Disabled: 1) [READ ONLY] | Showing 2");
    QCOMPARE(A::status(*w)->text(), shown);

    // What Restore All, a relocation and every show end with: the list is built anew.
    const QList<QWidget*> before = rowWidgets(*w);
    A::refreshList(*w);
    QVERIFY(rowWidgets(*w) != before);
    QCOMPARE(visibleNames(*w), filtered);
    QCOMPARE(A::status(*w)->text(), shown);

    // What a toggle does to the status line: the counts are written again.
    A::updateStatusLabel(*w);
    QCOMPARE(A::status(*w)->text(), QStringLiteral("Total: 5 (Active: 4 | Disabled: 1) | Showing 2"));

    // With the storage folder unusable the list holds the active entries only.
    A::folderValid(*w) = false;
    A::refreshList(*w);
    QCOMPARE(visibleNames(*w), filtered);
    QCOMPARE(A::status(*w)->text(), QStringLiteral("Error: Storage folder invalid. | Showing 2"));
    searchField(*w)->clear();
    // Clearing the field drops the suffix at once, without a rescan.
    QCOMPARE(A::status(*w)->text(), QStringLiteral("Error: Storage folder invalid."));
}

void TestSearch::escapeClearsTheField() {
    auto w = page();
    QLineEdit* field = searchField(*w);
    QCOMPARE(field->placeholderText(), QStringLiteral("Search entries"));
    QTest::keyClicks(field, QStringLiteral("zip"));
    QCOMPARE(visibleNames(*w).size(), 1);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QCOMPARE(visibleNames(*w).size(), 5);
    QCOMPARE(A::status(*w)->text(), QStringLiteral("Total: 5 (Active: 4 | Disabled: 1)"));
}

void TestSearch::rowTooltipsAddDetailsAfterTheirOwnText_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("folderValid");
    QTest::addColumn<QString>("own");
    QTest::newRow("administrator") << true << true << QString();
    QTest::newRow("read-only") << false << true
                               << QStringLiteral("Restart as Administrator to modify this item.");
    QTest::newRow("storage error")
        << true << false
        << QStringLiteral("Storage path configuration error. Fix path via 'Select Folder' or rule.json.");
}

void TestSearch::rowTooltipsAddDetailsAfterTheirOwnText() {
    QFETCH(bool, admin);
    QFETCH(bool, folderValid);
    QFETCH(QString, own);
    auto w = makePage(registry(), {admin, {}});
    A::findDisabledFolder(*w);
    A::folderValid(*w) = folderValid;
    A::refreshList(*w);
    // Details follow the mode's own text after a blank line; with no own text there is no prefix.
    const QString prefix = own.isEmpty() ? QString() : own + QStringLiteral("\n\n");

    QPushButton* loom = A::findButtonByName(*w, QStringLiteral("Open with Loom Code"));
    // Until asked for, a row carries exactly the tooltip its mode gives it.
    QCOMPARE(loom->toolTip(), own);
    const QString loomDetails =
        QStringLiteral("All files: runs loom.exe \"%V\"\nFolder background: runs loom.exe \"%V\"");
    QCOMPARE(tooltipOf(loom), prefix + loomDetails);
    QCOMPARE(tooltipOf(loom), prefix + loomDetails); // asked again: not added twice

    QCOMPARE(tooltipOf(A::findButtonByName(*w, QStringLiteral("Archiver"))),
             prefix + QStringLiteral("Drives: handler %1 in C:\\Acme\\acme-shell.dll").arg(kClsid));
    // Zip Tool is only listed while the folder is valid. The "%1" is the command's literal text.
    if (folderValid)
        QCOMPARE(tooltipOf(A::findButtonByName(*w, QStringLiteral("Zip Tool"))),
                 prefix + QStringLiteral("All files: runs zip.exe \"%1\""));
}

void TestSearch::detailsDialogFromTheRowOrTheKeyboard_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("fromSearchField");
    QTest::newRow("context menu of a row") << true << false;
    QTest::newRow("context menu of a read-only row") << false << false;
    QTest::newRow("Enter in the search field") << false << true;
}

void TestSearch::detailsDialogFromTheRowOrTheKeyboard() {
    QFETCH(bool, admin);
    QFETCH(bool, fromSearchField);
    auto w = page(admin);
    if (fromSearchField) {
        // "tool" leaves Zip Tool as the only visible row, and Return then opens its details.
        QTest::keyClicks(searchField(*w), QStringLiteral("tool"));
        QTest::keyClick(searchField(*w), Qt::Key_Return);
    } else {
        QPushButton* row = A::findButtonByName(*w, QStringLiteral("Zip Tool"));
        // A read-only row is disabled, yet a context-menu event sent to it still opens the
        // details.
        QCOMPARE(row->isEnabled(), admin);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(row, &menu);
    }
    auto* dialog = w->findChild<QDialog*>(QStringLiteral("entryDetailsDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("entryDetailsName"))->text(),
             QStringLiteral("Zip Tool"));
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("entryDetailsText"));
    // The key path comes first, followed by indented lines for where the entry appears, its
    // command, and its switched-off source.
    QCOMPARE(text->toPlainText(), kZipKey + QStringLiteral("\n    Appears on: All files\n"
                                                           "    Command: zip.exe \"%1\"\n"
                                                           "    Switched off; read from its export file."));
    QVERIFY(text->isReadOnly());
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);

    dialog->findChild<QPushButton*>(QStringLiteral("copyKeyPathsButton"))->click();
    // The entry has one key, so the clipboard holds just that path.
    QCOMPARE(QGuiApplication::clipboard()->text(), kZipKey);
    dialog->close();
}

void TestSearch::seedHiveNamesResolvedWithTheShippedRules() {
    QFile rules(QStringLiteral(OLVEX_SOURCE_DIR "/data/rule.json"));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    m_root->writeRules(rules.readAll());
    const QString hive = m_root->filePath(QStringLiteral("hive.reg"));
    // The hive is copied into the test root and read from there.
    QVERIFY(QFile::copy(QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/HKEY_CLASSES_ROOT.reg"), hive));
    // The sandbox's own table on every face: the system's texts differ from it.
    QFile table(QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/indirect_strings.txt"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    ContextMenuDeps deps;
    deps.registry = std::make_shared<HiveRegistryReader>(hive);
    deps.isAdmin = [] { return true; };
    // The reg program path does not exist.
    deps.regProgram = m_root->filePath(QStringLiteral("no-such-reg"));
    // The resolver uses the sandbox's table, so the resolved names do not depend on the system's
    // texts.
    deps.indirectStrings = std::make_shared<TableIndirectStringResolver>(QString::fromUtf8(table.readAll()));
    auto w = std::make_unique<ContextMenuWidget>(deps);
    A::findDisabledFolder(*w);
    A::refreshList(*w);

    // Maps each display name to its key paths.
    const ItemKeyMap& active = A::active(*w);
    QCOMPARE(active.value(QStringLiteral("Display settings")),
             QStringList{R + QStringLiteral("DesktopBackground\\shell\\Display")});
    QCOMPARE(active.value(QStringLiteral("Turn on Volume Encryption")),
             QStringList{R + QStringLiteral("Drive\\shell\\encrypt-volume")});
    // Explorer's own verbs resolve too, and the shipped rules keep them hidden.
    for (const QString& hidden : {QStringLiteral("Open in new window"), QStringLiteral("Pin to Quick access"),
                                  QStringLiteral("Search"), QStringLiteral("Open"), QStringLiteral("Print")})
        QVERIFY2(!active.contains(hidden), qPrintable(hidden));
    // References the table does not know stay hidden, as every reference was before.
    for (const QString& name : active.keys())
        QVERIFY2(!name.startsWith(QLatin1Char('@')), qPrintable(name));
    // The Msi.Package verbs are not listed under any name.
    for (const QStringList& keys : active) {
        QVERIFY(!keys.contains(R + QStringLiteral("Msi.Package\\shell\\repair")));
        QVERIFY(!keys.contains(R + QStringLiteral("Msi.Package\\shell\\Uninstall")));
    }
}

QTEST_MAIN(TestSearch)
#include "tst_cm_search.moc"
