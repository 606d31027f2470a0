/*
 * Runs the context menu page end to end against a sandbox copy of the seed hive, with
 * realRegTool() carrying out every registry change. init prepares a storage root holding
 * rule.json, takes a snapshot of the sandbox hive into m_original before the page exists, then
 * builds the page and scans it. Each test clicks entry buttons and then checks the hive, the .reg
 * and .txt pairs in storage, and the button colours. pickEntries chooses entries whose keys cannot
 * touch one another, so the expected hive can be built by deleting one key at a time.
 */
#include "HiveSupport.h"
#include "regfile/RegParser.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The page against a copy of the seed hive, with the real `reg` stand-in doing every change.
class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void disableAndEnableAnEntryOfTwoKeys();
    void restoreAllOfSeveralEntries();

private:
    QStringList pickEntries(int count, int keysEach, QStringList* taken) const;
    QByteArray archiveOf(const QString& keyPath) const;

    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<SandboxCopy> m_sandbox;
    std::unique_ptr<ContextMenuWidget> m_page;
    // Snapshot of the sandbox hive taken before the page changes anything; both tests compare
    // their final hive with it.
    regfile::KeyTree m_original;
};

namespace {
using A = ContextMenuTestAccess;

// Red means an unchecked button whose style carries the disabled colour. A null button matches
// neither colour, so a missing row fails the check.
bool isRed(QPushButton* button) {
    return button && !button->isChecked() && button->styleSheet().contains("#f8d7da");
}
bool isGreen(QPushButton* button) {
    return button && button->isChecked() && button->styleSheet().contains("#d4edda");
}

// QVERIFY returns only from this helper, so after a missing button the calling test goes on with
// the failure recorded. processEvents lets work queued by the click run before the caller inspects
// state.
void click(ContextMenuWidget& page, const QString& name) {
    QPushButton* button = A::findButtonByName(page, name);
    QVERIFY(button);
    button->click();
    QCoreApplication::processEvents();
}
} // namespace

// The storage folder and rule.json must exist, and the snapshot must be loaded, before makePage.
// That way m_original reflects a hive the page never touched. More than ten active entries leave
// pickEntries room to find entries that do not overlap.
void TestEndToEnd::init() {
    m_root = std::make_unique<TestRoot>();
    m_root->makeStorage();
    QVERIFY(QFile::copy(QStringLiteral(OLVEX_SOURCE_DIR "/data/rule.json"), m_root->filePath("rule.json")));
    m_sandbox = std::make_unique<SandboxCopy>();
    QVERIFY(loadHive(m_sandbox->hivePath(), &m_original));
    m_page = makePage(m_sandbox->reader(), {true, realRegTool()});
    A::findDisabledFolder(*m_page);
    A::refreshList(*m_page);
    QVERIFY(A::active(*m_page).size() > 10);
}

// Resets in reverse order of creation, so the page goes first while the sandbox and storage it
// points into still exist.
void TestEndToEnd::cleanup() {
    m_page.reset();
    m_sandbox.reset();
    m_root.reset();
}

// Entries with exactly keysEach distinct keys, none of which lies inside another picked key.
QStringList TestEndToEnd::pickEntries(int count, int keysEach, QStringList* taken) const {
    QStringList names;
    const ItemKeyMap& active = A::active(*m_page);
    // Walks the active map in its own order and stops once count names are found.
    for (auto it = active.cbegin(); it != active.cend() && names.size() < count; ++it) {
        QStringList keys = it.value();
        // Duplicate keys within one entry are collapsed before the size test, so an entry listing
        // the same key twice counts as one key.
        keys.removeDuplicates();
        if (keys.size() != keysEach)
            continue;
        // Keys overlap when they are equal or when one is the other followed by a backslash,
        // ignoring case. For example, HKCR\*\shell\a overlaps HKCR\*\shell\a\command but not
        // HKCR\*\shell\ab. Accepted keys go into *taken, so later calls sharing that list never
        // reuse them.
        bool overlaps = false;
        for (const QString& key : keys) {
            for (const QString& other : *taken)
                overlaps = overlaps || key.startsWith(other + '\\', Qt::CaseInsensitive) ||
                           other.startsWith(key + '\\', Qt::CaseInsensitive) ||
                           key.compare(other, Qt::CaseInsensitive) == 0;
        }
        if (overlaps)
            continue;
        names << it.key();
        *taken << keys;
    }
    return names;
}

QByteArray TestEndToEnd::archiveOf(const QString& keyPath) const {
    // The file name is the sanitized key plus .reg. A missing or unreadable file comes back as an
    // empty array rather than an error.
    QFile file(m_root->storage() + '/' + ArchiveStore::sanitizeFileName(keyPath) + ".reg");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestEndToEnd::disableAndEnableAnEntryOfTwoKeys() {
    QStringList taken;
    const QStringList picked = pickEntries(1, 2, &taken);
    QCOMPARE(picked.size(), 1);
    const QString name = picked.first();
    const QStringList keys = A::active(*m_page).value(name);

    click(*m_page, name);
    QVERIFY(isRed(A::findButtonByName(*m_page, name)));

    // The hive lost exactly the entry's keys, with their subtrees.
    regfile::KeyTree expected;
    // The expected hive starts from the seed file rather than m_original, and each of the entry's
    // keys is then removed with its subtree.
    QVERIFY(loadHive(seedHivePath(), &expected));
    for (const QString& key : keys)
        QVERIFY(expected.deleteSubtree(key));
    regfile::KeyTree hive;
    QVERIFY(loadHive(m_sandbox->hivePath(), &hive));
    QVERIFY(hive == expected);

    // Each key sits in its pair, exported in the tool's own form with its whole subtree.
    for (const QString& key : keys) {
        const QByteArray exported = archiveOf(key);
        QVERIFY2(isExportForm(exported), qPrintable(key));
        regfile::KeyTree archived;
        regfile::ParseError error;
        QVERIFY(regfile::loadTree(exported, &archived, &error));
        QString difference;
        QVERIFY2(sameIgnoringOrder(*m_original.find(key), *archived.find(key), &difference),
                 qPrintable(difference));
        QFile info(m_root->storage() + '/' + ArchiveStore::sanitizeFileName(key) + ".txt");
        QVERIFY(info.open(QIODevice::ReadOnly | QIODevice::Text));
        // The .txt companion holds the key, a newline and the entry name, with no trailing
        // newline.
        QCOMPARE(QString::fromUtf8(info.readAll()), key + '\n' + name);
    }

    // A rescan lists the entry red, from the storage folder only.
    A::refreshList(*m_page);
    QVERIFY(isRed(A::findButtonByName(*m_page, name)));
    QVERIFY(!A::active(*m_page).contains(name));

    // The second click enables the entry again. Storage must then be empty and the hive equal to
    // the snapshot, with order ignored in the comparison.
    click(*m_page, name);
    QVERIFY(isGreen(A::findButtonByName(*m_page, name)));
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    QVERIFY(loadHive(m_sandbox->hivePath(), &hive));
    QString difference;
    QVERIFY2(sameIgnoringOrder(m_original.top(), hive.top(), &difference), qPrintable(difference));
}

void TestEndToEnd::restoreAllOfSeveralEntries() {
    QStringList taken;
    // Three single-key entries, then one entry with two keys. Both calls share taken, so the last
    // entry cannot overlap the first three.
    QStringList picked = pickEntries(3, 1, &taken);
    picked += pickEntries(1, 2, &taken);
    QCOMPARE(picked.size(), 4);
    for (const QString& name : picked)
        click(*m_page, name);
    A::refreshList(*m_page);
    for (const QString& name : picked)
        QVERIFY2(isRed(A::findButtonByName(*m_page, name)), qPrintable(name));
    // Five keys in all, each archived as a .reg and .txt pair, which makes ten files.
    QCOMPARE(filesIn(m_root->storage()).size(), 2 * 5);

    A::restoreAll(*m_page);
    // Restore All runs on a timer; the test waits up to twenty seconds for that timer to stop.
    QTRY_VERIFY_WITH_TIMEOUT(!A::restoreTimer(*m_page)->isActive(), 20000);
    QCOMPARE(A::status(*m_page)->text(), QStringLiteral("All items restored successfully."));
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    for (const QString& name : picked)
        QVERIFY(isGreen(A::findButtonByName(*m_page, name)));
    regfile::KeyTree hive;
    QVERIFY(loadHive(m_sandbox->hivePath(), &hive));
    QString difference;
    QVERIFY2(sameIgnoringOrder(m_original.top(), hive.top(), &difference), qPrintable(difference));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_cm_e2e.moc"
