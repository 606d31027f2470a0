#include "CmTestSupport.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/StorageDisposal.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestStorageDisposal : public QObject {
    Q_OBJECT

private slots:
    void pairsAreRemovedOnlyWhenProvablyRedundant_data();
    void pairsAreRemovedOnlyWhenProvablyRedundant();
};

namespace {
const QString kKey = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Viewer");
}

// One archive pair of a key that is present in the registry, in the previous storage folder. A file
// of the pair that is a symbolic link points somewhere the program never wrote: neither the link
// nor what it points at may go.
void TestStorageDisposal::pairsAreRemovedOnlyWhenProvablyRedundant_data() {
    QTest::addColumn<bool>("infoIsLink");
    QTest::addColumn<bool>("exportIsLink");
    QTest::addColumn<bool>("keyPresent");
    QTest::addColumn<bool>("removed");
    QTest::newRow("plain pair of a present key") << false << false << true << true;
    QTest::newRow("pair of a deleted key") << false << false << false << false;
    QTest::newRow("info file is a link") << true << false << true << false;
    QTest::newRow("export file is a link") << false << true << true << false;
    QTest::newRow("both are links") << true << true << true << false;
}

void TestStorageDisposal::pairsAreRemovedOnlyWhenProvablyRedundant() {
    QFETCH(bool, infoIsLink);
    QFETCH(bool, exportIsLink);
    QFETCH(bool, keyPresent);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    const QString previous = dir.filePath(QStringLiteral("previous"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString base = ArchiveStore::sanitizeFileName(kKey);
    const QByteArray info = (kKey + QStringLiteral("\nViewer")).toUtf8();
    const QByteArray exported = exportText(kKey);
    const auto place = [&](const QString& name, const QByteArray& bytes, bool link) {
        const QString path = previous + QLatin1Char('/') + name;
        if (!link)
            return writeFile(path, bytes);
        const QString target = elsewhere + QLatin1Char('/') + name;
        return writeFile(target, bytes) && QFile::link(target, path);
    };
    QVERIFY(QDir().mkpath(previous));
    QVERIFY(place(base + QStringLiteral(".txt"), info, infoIsLink));
    QVERIFY(place(base + QStringLiteral(".reg"), exported, exportIsLink));

    QSet<QString> active;
    if (keyPresent)
        active.insert(kKey.toLower());
    disposeOfStorageFolder(previous, dir.filePath(QStringLiteral("next")), active);

    QCOMPARE(QFileInfo::exists(previous), !removed);
    if (!removed)
        QCOMPARE(filesIn(previous).size(), 2);
    // What a link pointed at is never touched.
    QCOMPARE(filesIn(elsewhere).size(), int(infoIsLink) + int(exportIsLink));
}

QTEST_GUILESS_MAIN(TestStorageDisposal)
#include "tst_storagedisposal.moc"
