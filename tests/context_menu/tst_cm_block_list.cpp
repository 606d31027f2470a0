/*
 * Drives the Block List dialog of the context-menu page through a PageFixture and reads back what
 * each action changed. Every test opens the dialog, works it by object name from a timer that
 * fires inside the dialog's modal loop, then checks the page's force-keep keywords, the rule file,
 * the captured log and the status text. Text prompts and message boxes are intercepted through
 * Dialogs: typeKeyword queues the answer before clicking Add New, and Dialogs::takeShown lists the
 * prompts that appeared. A changed list rewrites filtering.force_keep_keywords in rule.json and
 * triggers a rescan whose counts show in the status; an unchanged list leaves the file, its time
 * stamp and the log alone. Rule files that cannot take the change keep it in memory only and say
 * so in the status.
 */
#include "PageFixture.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Returns null until the dialog is shown, which is why runBlockList polls it with QTRY_VERIFY.
QDialog* findBlockListDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("blockListDialog") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    return nullptr;
}

QPushButton* button(QDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

QListWidget* keywordList(QDialog& dialog) {
    return dialog.findChild<QListWidget*>(QStringLiteral("blockListKeywords"));
}

// Reads the rows top to bottom; if the list widget is not found the result is empty.
QStringList rows(QDialog& dialog) {
    QStringList out;
    const QListWidget* list = keywordList(dialog);
    for (int i = 0; list && i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Opens the block list and lets `drive` work the dialog once it is up. Whatever `drive` leaves
// open is closed through the window frame, as a user would.
void runBlockList(ContextMenuWidget& page, const std::function<void(QDialog&)>& drive) {
    // Set only once the dialog was found; a failing QTRY_VERIFY returns from the lambda before
    // reaching it, and the check after openBlockList then reports that the dialog never opened.
    bool driven = false;
    // openBlockList blocks in the dialog's modal loop, so the driving code is queued with a
    // zero-delay timer that only runs once that loop is processing events.
    QTimer::singleShot(0, &page, [&] {
        QTRY_VERIFY(findBlockListDialog());
        QDialog* dialog = findBlockListDialog();
        driven = true;
        drive(*dialog);
        // Closing through close() stands in for the window frame, so tests that stop early still
        // let openBlockList return.
        if (dialog->isVisible())
            dialog->close();
    });
    // After five seconds any modal widget still open is closed, so a stuck dialog ends the test
    // instead of hanging it.
    QTimer::singleShot(5000, &page, [] { closeModalWidgets(); });
    ContextMenuTestAccess::openBlockList(page);
    QVERIFY2(driven, "the block list dialog did not open");
}

// The answer is queued before the click because the prompt is intercepted; passing accepted as
// false acts like Cancel.
void typeKeyword(QDialog& dialog, const QString& answer, bool accepted = true) {
    Dialogs::setNextText(answer, accepted);
    button(dialog, "blockListAddButton")->click();
}

void removeRow(QDialog& dialog, int row) {
    // Remove acts on the current row, so the row is selected first.
    keywordList(dialog)->setCurrentRow(row);
    button(dialog, "blockListRemoveButton")->click();
}

// The rule file as it must read after a write-back of `keywords`: everything else as before.
QJsonObject withKeywords(QJsonObject root, const QStringList& keywords) {
    // Only force_keep_keywords is replaced; other keys of filtering and of the root object keep
    // their values, which is what a write-back must preserve.
    QJsonObject filtering = root.value(QStringLiteral("filtering")).toObject();
    filtering.insert(QStringLiteral("force_keep_keywords"), QJsonArray::fromStringList(keywords));
    root.insert(QStringLiteral("filtering"), filtering);
    return root;
}

const QString kRefreshLine = QStringLiteral("debug: Block List modified. Refreshing registry scan...");

QString persistedLine(const PageFixture& fixture) {
    return QStringLiteral("debug: Block List persisted to JSON: \"%1\"").arg(fixture.ruleJsonPath());
}

} // namespace

class TestBlockList : public QObject {
    Q_OBJECT

private slots:
    // Interception is switched on once for the whole case so no real prompt ever blocks; init and
    // cleanup clear queued answers and recorded prompts between rows.
    void initTestCase() { Dialogs::setIntercept(true); }
    void init() { Dialogs::reset(); }
    void cleanup() {
        // Leftover modal widgets are closed before the reset, so one failing row cannot leave a
        // dialog open for the next.
        closeModalWidgets();
        Dialogs::reset();
    }

    void showsKeywordsAndLeavesNoTraceWithoutChange();
    void addKeyword_data();
    void addKeyword();
    void removeDropsEveryEqualKeywordButOnlyTheSelectedRow();
    void addThenRemoveStillRewritesAndRefreshes();
    void closingThroughTheFrameKeepsChanges();
    void ruleFileThatCannotTakeTheChange_data();
    void ruleFileThatCannotTakeTheChange();
};

// Opening the dialog and pressing OK without a change must leave the file bytes, its modification
// time and the log untouched, and "Ready." shows that no rescan ran.
void TestBlockList::showsKeywordsAndLeavesNoTraceWithoutChange() {
    PageFixture fixture(ruleJsonWith({QStringLiteral("chrome"), QStringLiteral("git")}));
    const QByteArray before = fixture.ruleJsonBytes();
    const QDateTime modifiedBefore = QFileInfo(fixture.ruleJsonPath()).lastModified();
    LogCapture log;

    runBlockList(fixture.page(), [&](QDialog& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Block List"));
        QCOMPARE(dialog.parentWidget(), &fixture.page());
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.size(), QSize(400, 500));

        const auto* label = dialog.findChild<QLabel*>(QStringLiteral("blockListLabel"));
        QVERIFY(label);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->text(),
                 QStringLiteral("The following keywords are strictly monitored and will definitely "
                                "appear in the scanned registry items.\n\nThese words act as a "
                                "blacklist and are strictly blocked from being hidden."));

        QCOMPARE(rows(dialog), QStringList({QStringLiteral("chrome"), QStringLiteral("git")}));
        QCOMPARE(keywordList(dialog)->selectionMode(), QAbstractItemView::SingleSelection);

        // Button row: Add New, Remove, stretch, OK.
        const auto* row = dialog.findChild<QHBoxLayout*>();
        QVERIFY(row);
        QCOMPARE(row->count(), 4);
        QCOMPARE(row->itemAt(0)->widget(), button(dialog, "blockListAddButton"));
        QCOMPARE(row->itemAt(1)->widget(), button(dialog, "blockListRemoveButton"));
        QVERIFY(row->itemAt(2)->spacerItem());
        QCOMPARE(row->itemAt(3)->widget(), button(dialog, "blockListOkButton"));
        QCOMPARE(button(dialog, "blockListAddButton")->text(), QStringLiteral("Add New"));
        QCOMPARE(button(dialog, "blockListRemoveButton")->text(), QStringLiteral("Remove"));
        QCOMPARE(button(dialog, "blockListOkButton")->text(), QStringLiteral("OK"));

        // Remove with no row selected is no change.
        keywordList(dialog)->clearSelection();
        // Remove with nothing selected must change nothing.
        button(dialog, "blockListRemoveButton")->click();
        QCOMPARE(rows(dialog).size(), 2);

        button(dialog, "blockListOkButton")->click();
        QVERIFY(!dialog.isVisible());
    });
    // A failed check inside the lambda only returns from the lambda, so the test stops here before
    // the checks that assume the dialog ran.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(ContextMenuTestAccess::forceKeep(fixture.page()),
             QStringList({QStringLiteral("chrome"), QStringLiteral("git")}));
    QCOMPARE(fixture.ruleJsonBytes(), before);
    QCOMPARE(QFileInfo(fixture.ruleJsonPath()).lastModified(), modifiedBefore);
    QCOMPARE(log.texts(), QStringList());
    QCOMPARE(fixture.status(), QStringLiteral("Ready."));
}

void TestBlockList::addKeyword_data() {
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("duplicate");
    // Status after closing: "Ready." means no rescan; the counts show whether "Scan with antivirus"
    // (hidden by the skip keyword "scan") is now kept.
    QTest::addColumn<QString>("status");

    const QStringList chrome{QStringLiteral("chrome")};
    // The duplicate check trims and ignores case: " Chrome " matches "chrome", so an information
    // message appears and the list is unchanged.
    QTest::newRow("duplicate in another case, with blanks")
        << chrome << QStringLiteral(" Chrome ") << true << chrome << true << QStringLiteral("Ready.");
    // An answer that is blank after trimming adds nothing and shows no message.
    QTest::newRow("blank answer") << chrome << QStringLiteral("   ") << true << chrome << false
                                  << QStringLiteral("Ready.");
    QTest::newRow("cancelled") << chrome << QStringLiteral("antivirus") << false << chrome << false
                               << QStringLiteral("Ready.");
    // The answer is trimmed before storing; with "antivirus" kept, the scanner's verb is no longer
    // hidden, so the count rises to 2.
    QTest::newRow("first keyword, trimmed")
        << QStringList() << QStringLiteral("  antivirus ") << true << QStringList{QStringLiteral("antivirus")}
        << false << QStringLiteral("Total: 2 (Active: 2 | Disabled: 0)");
    // Only blanks are removed, letter case is kept; with "AntiVirus" the count stays at 1, so this
    // keyword does not keep "Scan with antivirus".
    QTest::newRow("stored as typed, capital included")
        << chrome << QStringLiteral("AntiVirus") << true
        << QStringList{QStringLiteral("chrome"), QStringLiteral("AntiVirus")} << false
        << QStringLiteral("Total: 1 (Active: 1 | Disabled: 0)");

    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("keyword%1").arg(i));
    // With 40 rows the new last row needs scrolling, so the lastRowInView check shows the list
    // scrolls to what was added.
    QTest::newRow("long list, scrolled to the new row")
        << many << QStringLiteral("antivirus") << true << (QStringList(many) << QStringLiteral("antivirus"))
        << false << QStringLiteral("Total: 2 (Active: 2 | Disabled: 0)");
}

void TestBlockList::addKeyword() {
    QFETCH(QStringList, initial);
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(QStringList, expected);
    QFETCH(bool, duplicate);
    QFETCH(QString, status);

    PageFixture fixture(ruleJsonWith(initial));
    const QByteArray before = fixture.ruleJsonBytes();
    const QJsonObject original = fixture.ruleJson();
    LogCapture log;

    QStringList shownRows;
    bool lastRowInView = false;
    runBlockList(fixture.page(), [&](QDialog& dialog) {
        typeKeyword(dialog, answer, accepted);
        shownRows = rows(dialog);
        QListWidget* list = keywordList(dialog);
        // An empty list counts as in view; otherwise the last row's rectangle must lie wholly
        // inside the viewport.
        lastRowInView = list->count() == 0 || list->viewport()->rect().contains(
                                                  list->visualItemRect(list->item(list->count() - 1)));
        // The page's keywords change at once, before the dialog closes.
        QCOMPARE(ContextMenuTestAccess::forceKeep(fixture.page()), expected);
        button(dialog, "blockListOkButton")->click();
    });
    if (QTest::currentTestFailed())
        return;

    // Prompts are recorded in the order shown: always the text prompt first, then the duplicate
    // message when there is one.
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first().kind, Dialogs::Kind::Text);
    QCOMPARE(shown.first().title, QStringLiteral("Add Blocked Keyword"));
    QCOMPARE(shown.first().text, QStringLiteral("New Keyword (e.g. 'chrome'):"));
    QCOMPARE(shown.size(), duplicate ? 2 : 1);
    if (duplicate) {
        QCOMPARE(shown.last().kind, Dialogs::Kind::Information);
        QCOMPARE(shown.last().title, QStringLiteral("Duplicate"));
        QCOMPARE(shown.last().text, QStringLiteral("This keyword is already in the Block List."));
    }

    QCOMPARE(shownRows, expected);
    QVERIFY(lastRowInView);
    QCOMPARE(ContextMenuTestAccess::forceKeep(fixture.page()), expected);
    QCOMPARE(fixture.status(), status);
    // An unchanged list means no write and no log; a changed one gives the original file with the
    // new keywords, and the persisted line is logged before the refresh line.
    if (expected == initial) {
        QCOMPARE(fixture.ruleJsonBytes(), before);
        QCOMPARE(log.texts(), QStringList());
    } else {
        QCOMPARE(fixture.ruleJson(), withKeywords(original, expected));
        QCOMPARE(log.texts(), QStringList({persistedLine(fixture), kRefreshLine}));
    }
}

// Removing row 2, the second "antivirus", takes only that row from the view, yet the page drops
// every keyword exactly equal to it; "Antivirus", differing in case, stays.
void TestBlockList::removeDropsEveryEqualKeywordButOnlyTheSelectedRow() {
    const QString antivirus = QStringLiteral("antivirus");
    PageFixture fixture(
        ruleJsonWith({antivirus, QStringLiteral("Antivirus"), antivirus, QStringLiteral("git")}));
    const QJsonObject original = fixture.ruleJson();
    LogCapture log;

    QStringList shownRows;
    runBlockList(fixture.page(), [&](QDialog& dialog) {
        removeRow(dialog, 2);
        shownRows = rows(dialog);
        button(dialog, "blockListOkButton")->click();
    });
    if (QTest::currentTestFailed())
        return;

    const QStringList expected{QStringLiteral("Antivirus"), QStringLiteral("git")};
    QCOMPARE(shownRows, QStringList({antivirus, QStringLiteral("Antivirus"), QStringLiteral("git")}));
    QCOMPARE(ContextMenuTestAccess::forceKeep(fixture.page()), expected);
    QCOMPARE(fixture.ruleJson(), withKeywords(original, expected));
    QVERIFY(log.contains(kRefreshLine));
    // Without the keyword "antivirus" the skip keyword hides the scanner's verb again.
    QCOMPARE(fixture.status(), QStringLiteral("Total: 1 (Active: 1 | Disabled: 0)"));
}

// Adding then removing the same keyword leaves the list as it began, yet the file is still
// rewritten with the same content and the page still rescans.
void TestBlockList::addThenRemoveStillRewritesAndRefreshes() {
    const QStringList initial{QStringLiteral("chrome")};
    PageFixture fixture(ruleJsonWith(initial));
    const QByteArray before = fixture.ruleJsonBytes();
    const QJsonObject original = fixture.ruleJson();
    LogCapture log;

    runBlockList(fixture.page(), [&](QDialog& dialog) {
        typeKeyword(dialog, QStringLiteral("git"));
        removeRow(dialog, 1);
        QCOMPARE(rows(dialog), initial);
        button(dialog, "blockListOkButton")->click();
    });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(ContextMenuTestAccess::forceKeep(fixture.page()), initial);
    QVERIFY(fixture.ruleJsonBytes() != before); // rewritten, as indented JSON
    QCOMPARE(fixture.ruleJson(), original);
    QCOMPARE(log.texts(), QStringList({persistedLine(fixture), kRefreshLine}));
    QCOMPARE(fixture.status(), QStringLiteral("Total: 1 (Active: 1 | Disabled: 0)"));
}

// Closing through the frame instead of OK must keep and save the change all the same.
void TestBlockList::closingThroughTheFrameKeepsChanges() {
    PageFixture fixture(ruleJsonWith({}));
    const QJsonObject original = fixture.ruleJson();

    runBlockList(fixture.page(), [&](QDialog& dialog) {
        typeKeyword(dialog, QStringLiteral("antivirus"));
        dialog.close();
    });
    if (QTest::currentTestFailed())
        return;

    const QStringList expected{QStringLiteral("antivirus")};
    QCOMPARE(ContextMenuTestAccess::forceKeep(fixture.page()), expected);
    QCOMPARE(fixture.ruleJson(), withKeywords(original, expected));
    QCOMPARE(fixture.status(), QStringLiteral("Total: 2 (Active: 2 | Disabled: 0)"));
}

// Each kind names a rule file that cannot take the change; only a missing file and a failed write
// add a warning before the refresh line.
void TestBlockList::ruleFileThatCannotTakeTheChange_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("missing") << QStringLiteral("missing")
                             << QStringList{QStringLiteral(
                                    "warning: rule.json not found, changes are only in memory.")};
    QTest::newRow("not JSON") << QStringLiteral("garbage") << QStringList();
    QTest::newRow("top-level array") << QStringLiteral("array") << QStringList();
    QTest::newRow("unreadable (a folder)") << QStringLiteral("folder") << QStringList();
    QTest::newRow("not writable") << QStringLiteral("readonly")
                                  << QStringList{QStringLiteral("warning: Failed to write to rule.json")};
}

void TestBlockList::ruleFileThatCannotTakeTheChange() {
    QFETCH(QString, kind);
    QFETCH(QStringList, warnings);

    // The "missing" and "folder" kinds leave the content empty.
    QByteArray content;
    if (kind == QLatin1String("garbage"))
        content = QByteArrayLiteral("{ \"filtering\": { \"force_keep_keywords\": [\"chrome\" ");
    else if (kind == QLatin1String("array"))
        content = QByteArrayLiteral("[\"chrome\"]");
    else if (kind == QLatin1String("readonly"))
        content = ruleJsonWith({});
    PageFixture fixture(content);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(fixture.ruleJsonPath()));

    // The scope guard restores the root's permissions even when the row fails or skips, so the
    // temporary folder can still be removed.
    QFile::Permissions rootPermissions = QFile::permissions(fixture.root());
    const auto restore = qScopeGuard([&] { QFile::setPermissions(fixture.root(), rootPermissions); });
    if (kind == QLatin1String("readonly")) {
        // The root becomes readable and enterable but not writable for its owner; if a probe file
        // can still be created, the permissions do not stop this user and the row is skipped.
        QFile::setPermissions(fixture.root(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(fixture.path(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QSKIP("folder permissions do not bind this user");
        }
    }
    const QByteArray before = fixture.ruleJsonBytes();
    LogCapture log;

    runBlockList(fixture.page(), [&](QDialog& dialog) {
        typeKeyword(dialog, QStringLiteral("antivirus"));
        button(dialog, "blockListOkButton")->click();
    });
    if (QTest::currentTestFailed())
        return;

    // The change lives in memory and the list is rescanned with it; the file stays as it was.
    QVERIFY(ContextMenuTestAccess::forceKeep(fixture.page()).contains(QStringLiteral("antivirus")));
    // The rescan runs whatever happened to the file, so the refresh line always comes after any
    // warning.
    QCOMPARE(log.texts(), QStringList(warnings) << kRefreshLine);
    // The user is told that the file did not take the change.
    QVERIFY2(fixture.status().startsWith(QLatin1String("The Block List was not saved to rule.json: ")),
             qPrintable(fixture.status()));
    // A missing file must not be created, a folder must stay a folder, and any other file must
    // keep its exact bytes.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(fixture.ruleJsonPath()));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo(fixture.ruleJsonPath()).isDir());
    else
        QCOMPARE(fixture.ruleJsonBytes(), before);
}

QTEST_MAIN(TestBlockList)
#include "tst_cm_block_list.moc"
