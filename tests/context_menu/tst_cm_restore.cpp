/*
 * Tests Restore All, which queues the disabled entries by name and restores one entry per timer
 * tick by importing its export files through a fake reg program. init gives each test a fresh
 * TestRoot with a storage folder and a FakeReg. pageWithPairs writes archive pairs into that
 * storage and builds a scanned page on an empty MapRegistry. Tests step the run by calling
 * processRestoreQueue by hand, or let the timer drive it under QTRY_VERIFY. They then check the
 * files left, the recorded reg calls, the button colours and enabling, and the status line.
 */
#include "CmTestSupport.h"
#include "ContextMenuTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void nothingToRestore();
    void interval_data();
    void interval();
    void threeEntriesOneTickEach();
    void failedEntryIsReported_data();
    void failedEntryIsReported();
    void entryWithoutExportFilesCountsAsRestored();
    void archiveReachingBeyondItsKeyIsNotRestored();
    void tickDuringRescanKeepsItsEntry();

private:
    // Writes a pair for each key of each display name and returns a page that has already scanned
    // them.
    std::unique_ptr<ContextMenuWidget> pageWithPairs(const QMap<QString, QStringList>& entries);
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<FakeReg> m_reg;
};

namespace {

using A = ContextMenuTestAccess;
const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");

// A restored row's button is checked and its style sheet holds that colour string. A null button
// gives false, so a missing row fails the comparison instead of crashing.
bool isGreen(QPushButton* button) {
    return button && button->isChecked() && button->styleSheet().contains(QStringLiteral("#d4edda"));
}

} // namespace

// Runs before every test function and data row, so no files or planned reg answers carry over.
void TestRestore::init() {
    m_root = std::make_unique<TestRoot>();
    m_root->makeStorage();
    m_reg = std::make_unique<FakeReg>();
}

std::unique_ptr<ContextMenuWidget> TestRestore::pageWithPairs(const QMap<QString, QStringList>& entries) {
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // The pair is named by sanitizeFileName of the key; its info text is the key path, a
        // newline and the display name. Keys under one name form one entry.
        for (const QString& key : it.value())
            m_root->writePair(ArchiveStore::sanitizeFileName(key), key + QLatin1Char('\n') + it.key(),
                              exportText(key));
    }
    // Runs as administrator with the fake reg program, so the imports reach m_reg.
    auto page = makePage(std::make_shared<MapRegistry>(), {true, m_reg->program()});
    // The folder has to be located before refreshList can read pairs from it.
    A::findDisabledFolder(*page);
    A::refreshList(*page);
    return page;
}

void TestRestore::nothingToRestore() {
    auto page = pageWithPairs({});
    A::restoreAll(*page);
    QCOMPARE(A::status(*page)->text(), QStringLiteral("No disabled items to restore."));
    // No run starts, so the controls are never disabled.
    QVERIFY(!A::restoreTimer(*page)->isActive());
    QVERIFY(A::restoreAllButton(*page)->isEnabled());
    QVERIFY(A::list(*page)->isEnabled());
}

void TestRestore::interval_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("milliseconds");
    // The interval stays at 150 ms up to 10 entries and shrinks for larger runs (136 at 11, 75 at
    // 20, 15 at 100). It never goes below 10: both 150 and 200 entries give 10.
    QTest::newRow("1") << 1 << 150;
    QTest::newRow("10") << 10 << 150;
    QTest::newRow("11") << 11 << 136;
    QTest::newRow("20") << 20 << 75;
    QTest::newRow("100") << 100 << 15;
    QTest::newRow("150") << 150 << 10;
    QTest::newRow("200") << 200 << 10;
}

void TestRestore::interval() {
    QFETCH(int, entries);
    QFETCH(int, milliseconds);
    auto page = makePage(std::make_shared<MapRegistry>(), {true, m_reg->program()});
    // The disabled map is filled directly with no files, because queuing needs only the names.
    for (int i = 0; i < entries; ++i)
        A::disabled(*page).insert(QStringLiteral("entry %1").arg(i),
                                  {R + QStringLiteral("x\\shell\\%1").arg(i)});
    A::restoreAll(*page);
    QCOMPARE(A::restoreTimer(*page)->interval(), milliseconds);
    QVERIFY(A::restoreTimer(*page)->isActive());
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Restoring %1 items...").arg(entries));
    A::restoreTimer(*page)->stop();
}

void TestRestore::threeEntriesOneTickEach() {
    const QString a = R + QStringLiteral("*\\shell\\a"), b = R + QStringLiteral("*\\shell\\b"),
                  c = R + QStringLiteral("Folder\\shell\\c");
    auto page = pageWithPairs({{"Alpha", {a}}, {"Beta", {b}}, {"Gamma", {c}}});
    LogCapture log;
    A::restoreAll(*page);
    QVERIFY(log.has(QtDebugMsg, QStringLiteral("[ACTION] Restore All clicked. Starting queue...")));
    // The queue follows name order.
    QCOMPARE(A::restoreQueue(*page), (QStringList{"Alpha", "Beta", "Gamma"}));
    QCOMPARE(A::restoreTimer(*page)->interval(), 150);
    QVERIFY(!A::restoreAllButton(*page)->isEnabled());
    QVERIFY(!A::selectFolderButton(*page)->isEnabled());
    QVERIFY(!A::list(*page)->isEnabled());
    // Block List stays usable during a run, as the last test relies on.
    QVERIFY(A::blockListButton(*page)->isEnabled());
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Restoring 3 items..."));

    const QStringList names{"Alpha", "Beta", "Gamma"};
    // After tick t, rows 0..t are green and 2*(2-t) files remain (4, 2, then 0): each restored
    // pair is removed from storage.
    for (int tick = 0; tick < 3; ++tick) {
        A::processRestoreQueue(*page);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(isGreen(A::findButtonByName(*page, names[i])), i <= tick);
        QCOMPARE(filesIn(m_root->storage()).size(), 2 * (2 - tick));
    }
    QCOMPARE(m_reg->operations(), (QStringList{"import", "import", "import"}));
    // The timer is still active after the last entry; the run only finishes on a tick that finds
    // the queue empty.
    QVERIFY(A::restoreTimer(*page)->isActive());

    A::processRestoreQueue(*page); // the queue is dry: finish
    QVERIFY(!A::restoreTimer(*page)->isActive());
    QCOMPARE(A::status(*page)->text(), QStringLiteral("All items restored successfully."));
    QVERIFY(A::restoreAllButton(*page)->isEnabled());
    QVERIFY(A::selectFolderButton(*page)->isEnabled());
    QVERIFY(A::list(*page)->isEnabled());
    QVERIFY(log.has(QtDebugMsg, QStringLiteral("Restore All operation completed.")));
}

void TestRestore::failedEntryIsReported_data() {
    // These are 1-based numbers of the import calls that the fake answers with "1", which the page
    // counts as failed.
    QTest::addColumn<QList<int>>("failingImports");
    QTest::addColumn<QString>("status");
    // The queue is Alpha (two keys), Beta, Gamma, so imports 1 and 2 are Alpha's, 3 is Beta's and
    // 4 is Gamma's. Failing import 2 fails Alpha alone, while failing imports 1 and 4 fails Alpha
    // and Gamma.
    QTest::newRow("second import of one entry")
        << QList<int>{2} << QStringLiteral("Restore finished: 1 item could not be restored (see debug.log).");
    QTest::newRow("two entries") << QList<int>{1, 4}
                                 << QStringLiteral(
                                        "Restore finished: 2 items could not be restored (see debug.log).");
}

void TestRestore::failedEntryIsReported() {
    QFETCH(QList<int>, failingImports);
    QFETCH(QString, status);
    const QString a1 = R + QStringLiteral("*\\shell\\a"), a2 = R + QStringLiteral("Folder\\shell\\a"),
                  b = R + QStringLiteral("*\\shell\\b"), c = R + QStringLiteral("*\\shell\\c");
    for (int call : failingImports)
        m_reg->plan(QStringLiteral("import"), call, QStringLiteral("1"));
    auto page = pageWithPairs({{"Alpha", {a1, a2}}, {"Beta", {b}}, {"Gamma", {c}}});
    LogCapture log;
    A::restoreAll(*page);
    // The timer drives the run; the list is rebuilt at the end, so wait for the final text.
    QTRY_VERIFY(!A::restoreTimer(*page)->isActive());
    QCOMPARE(A::status(*page)->text(), status);
    // Both rows make four imports, so a failed import stops neither the entry's other pair nor the
    // later entries.
    QCOMPARE(m_reg->operations().size(), 4);
    const QString failedA2 =
        m_root->storage() + QLatin1Char('/') + ArchiveStore::sanitizeFileName(a2) + QStringLiteral(".reg");
    if (failingImports == QList<int>{2}) {
        // Alpha's two pairs come in the order the storage folder lists them, which is the file
        // system's (NTFS lists by name, ext4 does not): the failed one is whichever came second.
        auto exportOf = [this](const QString& key) {
            return m_root->storage() + QLatin1Char('/') + ArchiveStore::sanitizeFileName(key) +
                   QStringLiteral(".reg");
        };
        // The item at index 1 of the second recorded call is the export file that was imported;
        // its separators are normalised so it compares with the storage path.
        const QString failed = QDir::fromNativeSeparators(m_reg->calls().value(1).value(1));
        QVERIFY2(failed == exportOf(a1) || failed == exportOf(a2), qPrintable(failed));
        QVERIFY(log.has(QtWarningMsg, QStringLiteral("Failed to import: \"%1\"").arg(failed)));
        // Both pairs of the failed entry stay; it is listed as disabled again after the refresh.
        QCOMPARE(filesIn(m_root->storage()).size(), 4);
        QVERIFY(A::disabled(*page).contains(QStringLiteral("Alpha")));
        QVERIFY(!isGreen(A::findButtonByName(*page, QStringLiteral("Alpha"))));
    }
}

void TestRestore::entryWithoutExportFilesCountsAsRestored() {
    const QString key = R + QStringLiteral("*\\shell\\gone");
    // The empty export text is written before the scan, so the scan finds this entry with nothing
    // to import.
    m_root->writePair(ArchiveStore::sanitizeFileName(key), key + QStringLiteral("\nGone"), QByteArray());
    auto page = pageWithPairs({});
    A::restoreAll(*page);
    A::processRestoreQueue(*page);
    // No reg call is made, yet both files are removed and the entry is listed as active.
    QVERIFY(m_reg->calls().isEmpty());
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    QVERIFY(A::active(*page).contains(QStringLiteral("Gone")));
    // The second tick finds the queue empty and finishes the run.
    A::processRestoreQueue(*page);
    QCOMPARE(A::status(*page)->text(), QStringLiteral("All items restored successfully."));
}

void TestRestore::archiveReachingBeyondItsKeyIsNotRestored() {
    const QString good = R + QStringLiteral("*\\shell\\good"), bad = R + QStringLiteral("*\\shell\\bad");
    auto page = pageWithPairs({{"Good", {good}}});
    // This export writes to exefile\shell\open\command instead of the entry's own key. It is
    // written after the page was built, so refreshList reads it in.
    m_root->writePair(ArchiveStore::sanitizeFileName(bad), bad + QStringLiteral("\nBad"),
                      exportText(R + QStringLiteral("exefile\\shell\\open\\command")));
    A::refreshList(*page);
    A::restoreAll(*page);
    QTRY_VERIFY(!A::restoreTimer(*page)->isActive());
    // Only Good is imported; the bad pair stays and is counted as a failure.
    QCOMPARE(m_reg->operations(), QStringList{"import"});
    QCOMPARE(filesIn(m_root->storage()), (QStringList{ArchiveStore::sanitizeFileName(bad) + ".reg",
                                                      ArchiveStore::sanitizeFileName(bad) + ".txt"}));
    QCOMPARE(A::status(*page)->text(),
             QStringLiteral("Restore finished: 1 item could not be restored (see debug.log)."));
}

// The Block List dialog stays usable during a run and its rescan lets the event loop turn once while
// both maps are empty: a tick that lands there must not drop its entry.
void TestRestore::tickDuringRescanKeepsItsEntry() {
    const QString a = R + QStringLiteral("*\\shell\\a"), b = R + QStringLiteral("*\\shell\\b");
    auto page = pageWithPairs({{QStringLiteral("A"), {a}}, {QStringLiteral("B"), {b}}});
    A::restoreAll(*page);
    A::restoreTimer(*page)->stop(); // ticks are driven by hand below
    // The queued tick runs when the rescan in refreshList turns the event loop, which is while
    // both maps are empty.
    QTimer::singleShot(0, page.get(), [&page] { A::processRestoreQueue(*page); });
    A::refreshList(*page);
    // Drains the rest by hand, then one more tick finishes the run.
    while (!A::restoreQueue(*page).isEmpty())
        A::processRestoreQueue(*page);
    A::processRestoreQueue(*page);

    QVERIFY(A::disabled(*page).isEmpty());
    QCOMPARE(filesIn(m_root->storage()), QStringList());
    QCOMPARE(m_reg->operations(), QStringList({QStringLiteral("import"), QStringLiteral("import")}));
    QCOMPARE(A::status(*page)->text(), QStringLiteral("All items restored successfully."));
}

QTEST_MAIN(TestRestore)
#include "tst_cm_restore.moc"
