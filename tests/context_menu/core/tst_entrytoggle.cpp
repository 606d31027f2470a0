#include "CmTestSupport.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/EntryToggle.h"
#include "context_menu/core/MenuEntries.h"
#include "context_menu/core/RegRunner.h"

#include <QFile>
#include <QSet>
#include <QTest>

// A `reg` in the test's own process: a set of present keys, exports written as the sandbox writes
// them, and chosen calls (operation + its n-th call) failing.
class ScriptedRegRunner : public RegRunner {
public:
    QSet<QString> present;
    QSet<QString> failing; // "export#1", "delete#2", ...
    QStringList calls;

    bool runRegCommand(const QString& operation, const QString& primaryPath,
                       const QString& secondaryPath) override {
        const int nth = ++m_counts[operation];
        calls << operation + QLatin1Char(' ') + primaryPath;
        if (failing.contains(operation + QLatin1Char('#') + QString::number(nth)))
            return false;
        if (operation == QLatin1String("export")) {
            QFile file(secondaryPath);
            return present.contains(primaryPath) && file.open(QIODevice::WriteOnly) &&
                   file.write(exportText(primaryPath)) > 0;
        }
        if (operation == QLatin1String("delete"))
            return present.remove(primaryPath);
        return true;
    }

private:
    QHash<QString, int> m_counts;
};

class TestEntryToggle : public QObject {
    Q_OBJECT

private slots:
    void init();
    void switchingOffKeepsEarlierArchivedKeys();
    void disableFailures_data();
    void disableFailures();
    void enableKeepsEverythingWhenAnImportFails();
    void fullDiskAtEveryByteBudget_data();
    void fullDiskAtEveryByteBudget();

private:
    std::unique_ptr<TestRoot> m_root;
    MapRegistry m_registry; // what the live registry holds before any toggle: the keys A, B and C
};

namespace {
const QString kName = QStringLiteral("Open");
const QString A = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\open");
const QString B = QStringLiteral("HKEY_CLASSES_ROOT\\Directory\\shell\\open");
const QString C = QStringLiteral("HKEY_CLASSES_ROOT\\Folder\\shell\\open");

QString pairFile(const TestRoot& root, const QString& key, const char* suffix) {
    return root.storage() + QLatin1Char('/') + ArchiveStore::sanitizeFileName(key) + QLatin1String(suffix);
}
} // namespace

void TestEntryToggle::init() {
    m_root = std::make_unique<TestRoot>();
    for (const QString& key : {A, B, C})
        m_registry.addKey(key);
    m_root->makeStorage();
}

void TestEntryToggle::switchingOffKeepsEarlierArchivedKeys() {
    m_root->writePair(ArchiveStore::sanitizeFileName(C), C + QLatin1Char('\n') + kName, exportText(C));
    ScriptedRegRunner reg;
    reg.present = {A};
    MenuEntries entries;
    entries.activeItems()[kName] << A;
    entries.disabledItems()[kName] << C;
    ArchiveStore store(m_root->storage(), reg, m_registry);

    QVERIFY(EntryToggle(entries, store, reg).disableEntry(kName));
    QCOMPARE(entries.disabledItems().value(kName), (QStringList{C, A}));
    QVERIFY(!entries.activeItems().contains(kName));
    QVERIFY(reg.present.isEmpty());
    for (const QString& key : {A, C}) {
        QVERIFY(QFile::exists(pairFile(*m_root, key, ".reg")));
        QVERIFY(QFile::exists(pairFile(*m_root, key, ".txt")));
    }
}

// An entry of three keys; some calls fail. A key is deleted only after its pair is complete, and the
// entry moves when at least one key went.
void TestEntryToggle::disableFailures_data() {
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("stillPresent");
    QTest::addColumn<QStringList>("archived");

    QTest::newRow("all succeed") << QStringList() << true << QStringList() << QStringList{A, B, C};
    QTest::newRow("first export fails")
        << QStringList{"export#1"} << true << QStringList{A} << QStringList{B, C};
    QTest::newRow("every export fails")
        << QStringList{"export#1", "export#2", "export#3"} << false << QStringList{A, B, C} << QStringList();
    QTest::newRow("second delete fails")
        << QStringList{"delete#2"} << true << QStringList{B} << QStringList{A, B, C};
    QTest::newRow("every delete fails") << QStringList{"delete#1", "delete#2", "delete#3"} << false
                                        << QStringList{A, B, C} << QStringList{A, B, C};
}

void TestEntryToggle::disableFailures() {
    QFETCH(QStringList, failing);
    QFETCH(bool, moved);
    QFETCH(QStringList, stillPresent);
    QFETCH(QStringList, archived);

    ScriptedRegRunner reg;
    reg.present = {A, B, C};
    reg.failing = QSet<QString>(failing.cbegin(), failing.cend());
    MenuEntries entries;
    entries.activeItems()[kName] << A << B << C;
    ArchiveStore store(m_root->storage(), reg, m_registry);

    QCOMPARE(EntryToggle(entries, store, reg).disableEntry(kName), moved);
    QCOMPARE(entries.isActive(kName), !moved);
    // All keys move together, including those whose archive or delete failed.
    QCOMPARE(entries.disabledItems().value(kName), moved ? (QStringList{A, B, C}) : QStringList());
    QStringList present(reg.present.cbegin(), reg.present.cend());
    present.sort();
    QCOMPARE(present, stillPresent);
    for (const QString& key : {A, B, C}) {
        QCOMPARE(QFile::exists(pairFile(*m_root, key, ".reg")), archived.contains(key));
        QCOMPARE(QFile::exists(pairFile(*m_root, key, ".txt")), archived.contains(key));
        // Never a deleted key without its complete pair.
        QVERIFY(reg.present.contains(key) || archived.contains(key));
    }
}

void TestEntryToggle::enableKeepsEverythingWhenAnImportFails() {
    for (const QString& key : {A, B})
        m_root->writePair(ArchiveStore::sanitizeFileName(key), key + QLatin1Char('\n') + kName,
                          exportText(key));
    ScriptedRegRunner reg;
    reg.failing = {QStringLiteral("import#2")};
    MenuEntries entries;
    entries.disabledItems()[kName] << A << B;
    ArchiveStore store(m_root->storage(), reg, m_registry);
    EntryToggle toggle(entries, store, reg);

    QVERIFY(!toggle.enableEntry(kName));
    QVERIFY(entries.isDisabledOnly(kName));
    QCOMPARE(filesIn(m_root->storage()).size(), 4);

    QVERIFY(toggle.enableEntry(kName)); // the next attempt imports both again
    QCOMPARE(entries.activeItems().value(kName), (QStringList{A, B}));
    QVERIFY(filesIn(m_root->storage()).isEmpty());
    QCOMPARE(reg.calls.filter(QStringLiteral("import")).size(), 4);
}

// A storage folder with room for `budget` bytes, walked from 0 to the whole pair: the export gets
// what fits (its tool either says so or, like a careless tool, reports success anyway), the info
// file the rest. Switching off either completes (key gone, pair whole) or changes nothing (key
// present, no file left): never a deleted key behind a short archive.
void TestEntryToggle::fullDiskAtEveryByteBudget_data() {
    QTest::addColumn<bool>("toolAdmitsShortWrites");
    QTest::newRow("tool reports a short write") << true;
    QTest::newRow("tool claims success regardless") << false;
}

void TestEntryToggle::fullDiskAtEveryByteBudget() {
    QFETCH(bool, toolAdmitsShortWrites);
    const QString command = A + QStringLiteral("\\command");
    m_registry.addKey(command);
    const QByteArray exported =
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"Open\"\r\n"
                       "\"Icon\"=\"x.ico\"\r\n\r\n[%2]\r\n@=\"x.exe\"\r\n\r\n")
            .arg(A, command)
            .toUtf8();
    const QByteArray info = (A + QLatin1Char('\n') + kName).toUtf8();

    // The export's stand-in: writes what fits and answers as the row says.
    class BudgetRegRunner : public ScriptedRegRunner {
    public:
        qint64 budget = 0;
        bool admits = true;
        QByteArray exportBytes;
        bool runRegCommand(const QString& operation, const QString& primaryPath,
                           const QString& secondaryPath) override {
            if (operation != QLatin1String("export"))
                return ScriptedRegRunner::runRegCommand(operation, primaryPath, secondaryPath);
            calls << operation;
            const QByteArray part = exportBytes.left(int(qMin<qint64>(budget, exportBytes.size())));
            QFile file(secondaryPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(part) != part.size())
                return false;
            budget -= part.size();
            return part.size() == exportBytes.size() || !admits;
        }
    };

    for (qint64 budget = 0; budget <= exported.size() + info.size(); ++budget) {
        const QString row = QStringLiteral("budget %1").arg(budget);
        TestRoot root;
        root.makeStorage();
        BudgetRegRunner reg;
        reg.budget = budget;
        reg.admits = toolAdmitsShortWrites;
        reg.exportBytes = exported;
        reg.present = {A};
        MenuEntries entries;
        entries.activeItems()[kName] << A;
        ArchiveStore store(root.storage(), reg, m_registry);
        // The info file gets what is left of the room, partly written like a disk that fills up.
        store.setFileWriter([&reg](const QString& path, const QByteArray& bytes, FileMode, QString* error) {
            const QByteArray part = bytes.left(int(qMin<qint64>(reg.budget, bytes.size())));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(part) != part.size() ||
                part.size() != bytes.size()) {
                *error = QStringLiteral("There is not enough space on the disk.");
                return false;
            }
            return true;
        });
        EntryToggle toggle(entries, store, reg);
        const bool moved = toggle.disableEntry(kName);
        // With room for both files the entry moves; with any less it stays where it was.
        QVERIFY2(moved == (budget == exported.size() + info.size()),
                 qPrintable(row + " " + toggle.lastError()));

        const QString regPath = pairFile(root, A, ".reg");
        const QString infoPath = pairFile(root, A, ".txt");
        if (moved) {
            QVERIFY2(!reg.present.contains(A), qPrintable(row));
            QFile regFile(regPath), infoFile(infoPath);
            QVERIFY2(regFile.open(QIODevice::ReadOnly) && regFile.readAll() == exported, qPrintable(row));
            QVERIFY2(infoFile.open(QIODevice::ReadOnly) && infoFile.readAll() == info, qPrintable(row));
        } else {
            QVERIFY2(reg.present.contains(A), qPrintable(row));
            QVERIFY2(entries.isActive(kName), qPrintable(row));
            QVERIFY2(filesIn(root.storage()).isEmpty(),
                     qPrintable(row + QLatin1Char(' ') + filesIn(root.storage()).join(' ')));
            QVERIFY2(!toggle.lastError().isEmpty(), qPrintable(row));
        }
    }
}

QTEST_GUILESS_MAIN(TestEntryToggle)
#include "tst_entrytoggle.moc"
