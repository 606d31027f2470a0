/*
 * Checks the indirect-string resolver three ways: how lookupKey turns "@path,id" references into a
 * match key, how the table resolver reads its tab-separated lines, and whether the resolver from
 * createSystemIndirectStringResolver reproduces the shipped sandbox table. The data functions feed
 * rows that the paired tests read back with QFETCH, while the last test reads the table file
 * itself.
 */
#include "platform/IndirectString.h"

#include <QFile>
#include <QTest>

class TestIndirectString : public QObject {
    Q_OBJECT

private slots:
    void lookupKey_data();
    void lookupKey();
    void tableLines_data();
    void tableLines();
    void sandboxFaceResolvesTheShippedTable();
};

// The rows show the key keeps only the lower-cased file name after the last slash or backslash,
// plus the signed id. A ";v1" style suffix is dropped, and any malformed reference gives an empty
// key.
void TestIndirectString::lookupKey_data() {
    QTest::addColumn<QString>("indirect");
    QTest::addColumn<QString>("key");
    QTest::newRow("bare file") << "@shell32.dll,-8506"
                               << "shell32.dll,-8506";
    QTest::newRow("folder and variable") << "@%SystemRoot%\\system32\\SHELL32.dll,-8506"
                                         << "shell32.dll,-8506";
    QTest::newRow("forward slashes") << "@C:/Windows/System32/shell32.dll,-1"
                                     << "shell32.dll,-1";
    QTest::newRow("positive index") << "@shell32.dll,12"
                                    << "shell32.dll,12";
    // The comma in "Tools, Inc" must not be taken as the id separator. Only the name after the
    // last backslash, "acme.dll", survives.
    QTest::newRow("comma in a folder name") << "@C:\\Tools, Inc\\acme.dll,-7"
                                            << "acme.dll,-7";
    QTest::newRow("version suffix") << "@shell32.dll,-8506;v1"
                                    << "shell32.dll,-8506";
    QTest::newRow("no @") << "shell32.dll,-8506"
                          << "";
    QTest::newRow("no id") << "@shell32.dll"
                           << "";
    QTest::newRow("id not a number") << "@shell32.dll,-x1"
                                     << "";
    QTest::newRow("no file") << "@,-1"
                             << "";
    QTest::newRow("folder only") << "@C:\\Windows\\,-1"
                                 << "";
    // Text after the id makes the whole reference invalid rather than being ignored.
    QTest::newRow("text after the id") << "@shell32.dll,-1 more"
                                       << "";
    QTest::newRow("plain @ name") << "@Open"
                                  << "";
}

void TestIndirectString::lookupKey() {
    QFETCH(QString, indirect);
    QFETCH(QString, key);
    QCOMPARE(TableIndirectStringResolver::lookupKey(indirect), key);
}

// Each table line is a key, a tab, then the text. The reference is reduced with lookupKey before
// matching, so file case and folder do not matter.
void TestIndirectString::tableLines_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("indirect");
    QTest::addColumn<QString>("expected");
    QTest::newRow("found") << "shell32.dll,-1\tOpen\n"
                           << "@shell32.dll,-1"
                           << "Open";
    QTest::newRow("file case and folder ignored") << "Shell32.DLL,-1\tOpen\n"
                                                  << "@%windir%\\system32\\shell32.dll,-1"
                                                  << "Open";
    QTest::newRow("CRLF line ends") << "shell32.dll,-1\tOpen\r\nx.dll,-2\tTwo\r\n"
                                    << "@shell32.dll,-1"
                                    << "Open";
    // Only the first tab splits the key from the text. Later tabs and the leading and trailing
    // blanks stay in the result.
    QTest::newRow("text keeps tabs and blanks") << "a.dll,-1\t Open\twith \n"
                                                << "@a.dll,-1"
                                                << " Open\twith ";
    QTest::newRow("other id") << "shell32.dll,-1\tOpen\n"
                              << "@shell32.dll,-2"
                              << "";
    // "-1" and "1" are different ids, so the sign is part of the key.
    QTest::newRow("sign matters") << "shell32.dll,-1\tOpen\n"
                                  << "@shell32.dll,1"
                                  << "";
    QTest::newRow("other file") << "shell32.dll,-1\tOpen\n"
                                << "@shell.dll,-1"
                                << "";
    // A line starting with "#" is never an entry, even for a reference whose file name also starts
    // with "#".
    QTest::newRow("comment line") << "#shell32.dll,-1\tOpen\n"
                                  << "@#shell32.dll,-1"
                                  << "";
    QTest::newRow("no tab") << "shell32.dll,-1 Open\n"
                            << "@shell32.dll,-1"
                            << "";
    QTest::newRow("empty text") << "shell32.dll,-1\t\n"
                                << "@shell32.dll,-1"
                                << "";
    // When a key repeats, the later line replaces the earlier one.
    QTest::newRow("later line wins") << "a.dll,-1\tOld\na.dll,-1\tNew\n"
                                     << "@a.dll,-1"
                                     << "New";
    // Without the leading "@" the key is empty, so nothing is found.
    QTest::newRow("no reference") << "a.dll,-1\tOpen\n"
                                  << "a.dll,-1"
                                  << "";
}

void TestIndirectString::tableLines() {
    QFETCH(QString, table);
    QFETCH(QString, indirect);
    QFETCH(QString, expected);
    QCOMPARE(TableIndirectStringResolver(table).resolve(indirect), expected);
}

void TestIndirectString::sandboxFaceResolvesTheShippedTable() {
    QFile table(QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/indirect_strings.txt"));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    const auto resolver = createSystemIndirectStringResolver();
    int entries = 0;
    while (!table.atEnd()) {
        // readLine keeps the line end, and Text mode has already turned CRLF into a single newline
        // for chopped(1) to remove.
        const QString line = QString::fromUtf8(table.readLine()).chopped(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        ++entries;
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 2);
        // Putting "@" in front of the key column makes a reference that must resolve to the text
        // column.
        QCOMPARE(resolver->resolve(QLatin1Char('@') + fields[0]), fields[1]);
    }
    // Stops an empty or comment-only table from passing without checking anything.
    QVERIFY(entries > 0);
    // A real-world reference with a variable and folder must reach the table entry by file name
    // and id alone.
    QCOMPARE(resolver->resolve(QStringLiteral("@%SystemRoot%\\system32\\shell32.dll,-4161")),
             QStringLiteral("Display settings"));
    // A reference with no table entry resolves to an empty string.
    QCOMPARE(resolver->resolve(QStringLiteral("@%SystemRoot%\\System32\\msimsg.dll,-36")), QString());
}

QTEST_GUILESS_MAIN(TestIndirectString)
#include "tst_indirectstring.moc"
