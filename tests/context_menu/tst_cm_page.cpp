/*
 * Tests the page as a whole with Dialogs intercepted from the first test on. Message boxes are
 * recorded rather than shown, and tests read them through shown and takeShown, while init clears
 * them with reset. The slots cover the action buttons and startup recovery for an administrator,
 * the read-only alert and its log line, the storage path shown as escaped text, status counts,
 * unreadable hives, a missing registry tool, and the storage error dialog being queued until after
 * the show.
 */
#include "CmTestSupport.h"
#include "ContextMenuTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/HiveRegistryReader.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Dialogs::setIntercept(true); }
    void init();
    // The read-only alert is shown once per process: the administrator case must come first.
    void administratorPage();
    void readOnlyPageAlertsOnce();
    void descriptionShowsPathAsText();
    void statusCountsAnEntryInBothPlacesAsActive();
    void unreadableRegistryIsNoEmptyOne_data();
    void unreadableRegistryIsNoEmptyOne();
    void missingRegToolIsSaid();
    void storageErrorDialogIsShownAfterTheShow_data();
    void storageErrorDialogIsShownAfterTheShow();

private:
    std::unique_ptr<TestRoot> m_root;
};

namespace {

const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");
// Counted in captured logs: the administrator page must never log it, and the read-only page logs
// it once at construction.
const QString kReadOnlyLine =
    QStringLiteral(">>> WARNING: Application is NOT running as Administrator. Read-Only mode activated.");

// Number of recorded dialogs of the given kind.
int countKind(const QList<Dialogs::Shown>& shown, Dialogs::Kind kind) {
    int n = 0;
    for (const Dialogs::Shown& s : shown)
        n += s.kind == kind ? 1 : 0;
    return n;
}

} // namespace

void TestPage::init() {
    Dialogs::reset();
    m_root = std::make_unique<TestRoot>();
}

void TestPage::administratorPage() {
    FakeReg reg;
    auto registry = std::make_shared<MapRegistry>();
    registry->addKey(R + QStringLiteral("*\\shell\\Print it"));
    const QString key = R + QStringLiteral("*\\shell\\accident");
    // An archive pair already on disk when the page is created. Showing the page imports it back,
    // and that import is the only registry tool call expected.
    m_root->writePair(QStringLiteral("accident"), key + QStringLiteral("\n@res.dll,-1"), exportText(key));

    LogCapture log;
    auto page = makePage(registry, {true, reg.program()});
    using A = ContextMenuTestAccess;
    QCOMPARE(log.count(QtWarningMsg, kReadOnlyLine), 0);
    // Buttons, texts and colours are listed in the same order, and each button must be enabled and
    // 120 pixels wide.
    const QList<QPushButton*> actions{A::selectFolderButton(*page), A::restoreAllButton(*page),
                                      A::blockListButton(*page)};
    const QStringList texts{"Select Folder", "Restore All", "Block List"};
    const QStringList colours{"#0078d4", "#28a745", "#6c757d"};
    for (int i = 0; i < actions.size(); ++i) {
        QVERIFY(actions[i]->isEnabled());
        QCOMPARE(actions[i]->text(), texts[i]);
        QCOMPARE(actions[i]->width(), 120);
        QVERIFY(actions[i]->styleSheet().startsWith(
            QStringLiteral("QPushButton { background-color: %1; color: white;").arg(colours[i])));
    }
    QVERIFY(actions[1]->toolTip().startsWith(
        QStringLiteral("Restore all disabled items from the storage folder back to the Registry.\n")));

    page->show();
    // Recovery ran inside the show; the scan waits for the event loop.
    QCOMPARE(reg.operations(), QStringList{QStringLiteral("import")});
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Ready."));
    QTRY_COMPARE(A::status(*page)->text(), QStringLiteral("Total: 1 (Active: 1 | Disabled: 0)"));
    QVERIFY(A::description(*page)->text().startsWith(
        QStringLiteral("Disabled Menu Location: %1<br>").arg(m_root->storage())));
    // The wait gives any queued dialog time to appear; none may be a warning in administrator
    // mode.
    QTest::qWait(400);
    QCOMPARE(countKind(Dialogs::shown(), Dialogs::Kind::Warning), 0);
}

void TestPage::readOnlyPageAlertsOnce() {
    LogCapture log;
    auto registry = std::make_shared<MapRegistry>();
    registry->addKey(R + QStringLiteral("*\\shell\\Print it"));
    auto page = makePage(registry, {false, {}});
    using A = ContextMenuTestAccess;
    // Logged once already at construction, before any show.
    QCOMPARE(log.count(QtWarningMsg, kReadOnlyLine), 1);
    for (QPushButton* button :
         {A::selectFolderButton(*page), A::restoreAllButton(*page), A::blockListButton(*page)}) {
        QVERIFY(!button->isEnabled());
        QVERIFY(button->styleSheet().contains(
            QStringLiteral("QPushButton:disabled { background-color: #cccccc; color: #666666; }")));
    }

    // No storage folder: the storage error is shown, not the alert.
    page->show();
    QTRY_COMPARE(A::status(*page)->text(), QStringLiteral("Error: Storage folder invalid."));
    QTest::qWait(400);
    QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("Missing Storage Folder"));

    // The first show with a usable folder brings the alert, once.
    page->hide();
    m_root->makeStorage();
    page->show();
    QTRY_COMPARE(A::status(*page)->text(), QStringLiteral("Total: 1 (Active: 1 | Disabled: 0) [READ ONLY]"));
    // The alert is queued, so the test waits for it rather than expecting it at once.
    QTRY_COMPARE(Dialogs::shown().size(), 1);
    shown = Dialogs::takeShown();
    QCOMPARE(shown[0].kind, Dialogs::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("Administrator Privileges Required"));
    QCOMPARE(shown[0].text,
             QStringLiteral("You are running in Read-Only Mode.\n\nTo use Context Menu Manager "
                            "features,\nplease restart the application as Administrator."));

    // A further hide and show brings neither a dialog nor a second log line.
    page->hide();
    page->show();
    QTest::qWait(400);
    QVERIFY(Dialogs::takeShown().isEmpty());
    QCOMPARE(log.count(QtWarningMsg, kReadOnlyLine), 1);
}

void TestPage::descriptionShowsPathAsText() {
    // Markup a name may carry on every file system (Windows forbids '<' and '>' in names): as rich
    // text the entities would turn into "<b>".
    const QString folder = m_root->filePath(QStringLiteral("&lt;b&gt;store & co"));
    QVERIFY(QDir().mkpath(folder));
    // rule.json points disabled_folder at that folder.
    m_root->writeRules(
        QJsonDocument(QJsonObject{{"config", QJsonObject{{"disabled_folder", folder}}}}).toJson());
    auto page = makePage(std::make_shared<MapRegistry>());
    QLabel* description = ContextMenuTestAccess::description(*page);
    // The label stays rich text for its <br>, so the path itself must be escaped. The & of &lt;
    // becomes &amp;lt;, and the bare & becomes &amp;.
    QCOMPARE(description->textFormat(), Qt::RichText);
    const QString text = description->text();
    QVERIFY2(text.startsWith(QStringLiteral("Disabled Menu Location: %1<br>").arg(folder.toHtmlEscaped())),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("&amp;lt;b&amp;gt;store &amp; co")));
}

void TestPage::statusCountsAnEntryInBothPlacesAsActive() {
    auto page = makePage(std::make_shared<MapRegistry>());
    using A = ContextMenuTestAccess;
    for (const char* name : {"a", "b", "c", "d", "e"})
        A::active(*page).insert(QString::fromLatin1(name), {R + QLatin1String(name)});
    for (const char* name : {"e", "x", "y"})
        A::disabled(*page).insert(QString::fromLatin1(name), {R + QLatin1String(name)});
    A::updateStatusLabel(*page);
    // Total 7 is five active names plus x and y; e is in both maps and counts once, as active.
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Total: 7 (Active: 5 | Disabled: 2)"));
}

// A hive that cannot be read must not read as a registry without entries ("Total: 0").
void TestPage::unreadableRegistryIsNoEmptyOne_data() {
    QTest::addColumn<QByteArray>("hive"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    // An empty but non-null array writes a zero-length file.
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("cut in the middle of a key")
        << QByteArray("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\*\\shell\\op");
    // The length is given explicitly because the literal contains a zero byte, which would
    // otherwise end it early.
    QTest::newRow("random bytes") << QByteArray("\x13\x88\xfe\x00\x42garbage\x01\x02", 14);
}

void TestPage::unreadableRegistryIsNoEmptyOne() {
    QFETCH(QByteArray, hive);
    const QString path = m_root->filePath(QStringLiteral("sandbox/HKEY_CLASSES_ROOT.reg"));
    // isNull, not isEmpty, separates the "missing" row, which writes no file, from the "empty
    // file" row.
    if (!hive.isNull())
        QVERIFY(writeFile(path, hive));
    m_root->makeStorage();
    auto page = makePage(std::make_shared<HiveRegistryReader>(path));
    using A = ContextMenuTestAccess;
    A::settle(*page);
    const QString status = A::status(*page)->text();
    // Only the opening and closing phrases are fixed; the reason between them is not checked.
    QVERIFY2(status.startsWith(QLatin1String("Error: The registry could not be read: ")), qPrintable(status));
    QVERIFY2(status.endsWith(QLatin1String(". Nothing was changed.")), qPrintable(status));
    QVERIFY(A::status(*page)->styleSheet().contains(QLatin1String("color: red")));
}

void TestPage::missingRegToolIsSaid() {
    auto registry = std::make_shared<MapRegistry>();
    const QString key = R + QStringLiteral("*\\shell\\Print it");
    registry->addKey(key);
    m_root->makeStorage();
    // The registry tool path names a program that does not exist.
    auto page = makePage(registry, {true, m_root->filePath(QStringLiteral("no-such-reg"))});
    using A = ContextMenuTestAccess;
    A::settle(*page);
    QPushButton* button = A::findButtonByName(*page, QStringLiteral("Print it"));
    QVERIFY(button);
    // After the failed toggle nothing has moved: the entry is still active and checked, the key is
    // still present and storage is empty.
    A::toggle(*page, QStringLiteral("Print it"), button);
    QCOMPARE(
        A::status(*page)->text(),
        QStringLiteral("Could not switch off \"Print it\": the registry tool \"reg\" could not be started. "
                       "Nothing was changed."));
    QVERIFY(A::active(*page).contains(QStringLiteral("Print it")));
    QVERIFY(button->isChecked());
    QVERIFY(registry->hasKey(key));
    QVERIFY(filesIn(m_root->storage()).isEmpty());
}

void TestPage::storageErrorDialogIsShownAfterTheShow_data() {
    QTest::addColumn<bool>("strayFile"); // a folder of the storage folder's name with other files in it
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << false << QStringLiteral("Missing Storage Folder")
                             << QStringLiteral(
                                    "The disabled items folder could not be found.\nExpected: store");
    QTest::newRow("unexpected files")
        << true << QStringLiteral("Configuration Error")
        << QStringLiteral("A folder named 'store' was found but contains unexpected files.");
}

void TestPage::storageErrorDialogIsShownAfterTheShow() {
    QFETCH(bool, strayFile);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The configured folder does not exist. In the stray-file row, a store folder directly under
    // the root holds a foreign file, which yields the Configuration Error instead.
    const QString configured = m_root->filePath(QStringLiteral("gone/store"));
    m_root->writeRules(
        QJsonDocument(QJsonObject{{QStringLiteral("config"),
                                   QJsonObject{{QStringLiteral("disabled_folder"), configured}}}})
            .toJson());
    if (strayFile)
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("store/notes.doc")), "notes"));
    auto page = makePage(std::make_shared<MapRegistry>());
    using A = ContextMenuTestAccess;
    A::findDisabledFolder(*page);
    QVERIFY(!A::folderValid(*page));
    // The configured path is kept as the folder even though it is invalid.
    QCOMPARE(A::folder(*page), configured);
    // Queued, never shown inside the show handling itself.
    QVERIFY(Dialogs::shown().isEmpty());
    // One processEvents delivers the queued dialog: exactly one Critical dialog with the row's
    // title and text.
    QCoreApplication::processEvents();
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Dialogs::Kind::Critical);
    QCOMPARE(shown[0].title, title);
    QCOMPARE(shown[0].text, text);
}

QTEST_MAIN(TestPage)
#include "tst_cm_page.moc"
