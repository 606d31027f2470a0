#include "context_menu/core/RuleFileWriter.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// rule.json is the user's own file. A write-back that runs out of room at any byte must leave it as
// it was and say so; a file size limit on this process stands in for a disk that fills up.
class TestRuleFileWriter : public QObject {
    Q_OBJECT
private slots:
    void fullDiskAtEveryByteBudget_data();
    void fullDiskAtEveryByteBudget();
};

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kRules = "{\n    \"config\": {\n        \"disabled_folder\": \"old\"\n    },\n"
                          "    \"filtering\": {\n        \"force_keep_keywords\": [\"Keep\"]\n    },\n"
                          "    \"name_mapping\": [{\"pattern\": \"^Foo\", \"replace\": \"Bar\"}]\n}\n";

} // namespace

void TestRuleFileWriter::fullDiskAtEveryByteBudget_data() {
    QTest::addColumn<bool>("storageFolder"); // else the Block List's keywords
    QTest::newRow("storage folder") << true;
    QTest::newRow("block list") << false;
}

void TestRuleFileWriter::fullDiskAtEveryByteBudget() {
    QFETCH(bool, storageFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rule.json"));
    const auto write = [&] {
        return storageFolder
                   ? recordDisabledFolder(path, QStringLiteral("D:/a new storage folder"), LineEnds::LineFeed)
                   : recordForceKeepKeywords(path, {QStringLiteral("Keep"), QStringLiteral("Also")});
    };
    const auto reset = [&] {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(kRules) == kRules.size();
    };

    // What a write-back with room enough leaves.
    QVERIFY(reset());
    QCOMPARE(write(), RuleFileWrite::Written);
    const QByteArray written = readAll(path);
    QVERIFY(written != kRules && written.contains(storageFolder ? "a new storage folder" : "Also"));

    for (qint64 budget = 0; budget <= written.size(); ++budget) {
        const QString row = QStringLiteral("budget %1").arg(budget);
        QVERIFY(reset());
        RuleFileWrite result;
        {
            const FileSizeLimit limit{static_cast<rlim_t>(budget)};
            QVERIFY(limit.ok());
            result = write();
        }
        if (budget == written.size()) {
            QVERIFY2(result == RuleFileWrite::Written, qPrintable(row));
            QVERIFY2(readAll(path) == written, qPrintable(row));
        } else {
            QVERIFY2(result == RuleFileWrite::WriteFailed, qPrintable(row));
            QVERIFY2(readAll(path) == kRules, qPrintable(row));
        }
        // Nothing half-written is left beside it either.
        QVERIFY2(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"rule.json"},
                 qPrintable(row));
    }
}

QTEST_GUILESS_MAIN(TestRuleFileWriter)
#include "tst_rulefilewriter.moc"
