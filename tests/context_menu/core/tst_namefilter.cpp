/*
 * Checks NameFilter's two jobs in isolation, using a RuleSet filled in directly instead of read
 * from a file. isSystemEntry decides whether a name is hidden, and cleanName turns a raw name into
 * the one shown. Each data row sets only the rules it needs, so each row shows which rule wins
 * when several could apply.
 */
#include "context_menu/core/NameFilter.h"

#include <QTest>

class TestNameFilter : public QObject {
    Q_OBJECT

private slots:
    void isSystemEntry_data();
    void isSystemEntry();
    void cleanName_data();
    void cleanName();
};

void TestNameFilter::isSystemEntry_data() {
    QTest::addColumn<QStringList>("forceKeep");
    QTest::addColumn<QStringList>("skip");
    QTest::addColumn<QStringList>("exact");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hidden");

    const QStringList none;
    const QStringList scan{QStringLiteral("scan")};
    const QStringList edit{QStringLiteral("edit")};
    const QStringList antivirus{QStringLiteral("antivirus")};

    // Some names are hidden by shape alone, with no rules: empty, starting with a dot, a braced
    // class id, an @ resource reference, or a library name in any case.
    QTest::newRow("empty") << none << none << none << QString() << true;
    QTest::newRow("extension") << none << none << none << QStringLiteral(".zip") << true;
    QTest::newRow("class id") << none << none << none
                              << QStringLiteral("{09A47860-11B0-4DA5-AFA5-26D86198A780}") << true;
    QTest::newRow("resource string") << none << none << none << QStringLiteral("@shell32.dll,-8506") << true;
    QTest::newRow("library, any case") << none << none << none << QStringLiteral("shell32.DLL") << true;
    // Names made only of the & and # markers and blanks are hidden, whereas &Open keeps text after
    // the marker and stays.
    QTest::newRow("lone ampersand") << none << none << none << QStringLiteral("&") << true;
    QTest::newRow("number sign between blanks") << none << none << none << QStringLiteral(" # ") << true;
    QTest::newRow("accelerator") << none << none << none << QStringLiteral("&Open") << false;
    QTest::newRow("plain name, no rules")
        << none << none << none << QStringLiteral("Scan with antivirus...") << false;
    // A name with non-ASCII characters is kept even when a skip keyword or an exact entry would
    // match it.
    QTest::newRow("non-ASCII beats skip keyword")
        << none << scan << none << QStringLiteral("scan über") << false;
    QTest::newRow("non-ASCII beats exact list")
        << none << none << QStringList{QStringLiteral("öffnen")} << QStringLiteral("Öffnen") << false;
    QTest::newRow("skip keyword") << none << scan << none << QStringLiteral("Scan with antivirus...") << true;
    // Force-keep keywords override skip keywords and the exact list, but not the shape checks, as
    // the resource string row shows.
    QTest::newRow("force-keep beats skip")
        << antivirus << scan << none << QStringLiteral("Scan with antivirus...") << false;
    QTest::newRow("force-keep beats exact") << edit << none << edit << QStringLiteral("Edit") << false;
    QTest::newRow("force-keep loses to resource string")
        << antivirus << none << none << QStringLiteral("@antivirus.dll,-1") << true;
    QTest::newRow("exact") << none << none << edit << QStringLiteral("Edit") << true;
    // The exact list compares the whole name, ignoring case, after & and # are dropped and the
    // rest trimmed, so &Edit and " &Edit# " both match edit.
    QTest::newRow("exact ignores accelerator") << none << none << edit << QStringLiteral("&Edit") << true;
    QTest::newRow("exact is whole name")
        << none << none << edit << QStringLiteral("Edit with editor") << false;
    QTest::newRow("exact trims after removing markers")
        << none << none << edit << QStringLiteral(" &Edit# ") << true;
    // Keywords are searched for in the lower-cased name, so a keyword written with a capital
    // letter can never match.
    QTest::newRow("capital keyword never matches")
        << none << QStringList{QStringLiteral("Scan")} << none << QStringLiteral("Scan now") << false;
    // An empty keyword is contained in every name: an empty force-keep keeps everything, and an
    // empty skip hides everything not force-kept.
    QTest::newRow("empty force-keep keeps all")
        << QStringList{QString()} << scan << edit << QStringLiteral("Scan") << false;
    QTest::newRow("empty skip hides all")
        << none << QStringList{QString()} << none << QStringLiteral("Anything") << true;
    QTest::newRow("empty skip spares force-kept")
        << antivirus << QStringList{QString()} << none << QStringLiteral("Antivirus") << false;
}

void TestNameFilter::isSystemEntry() {
    QFETCH(QStringList, forceKeep);
    QFETCH(QStringList, skip);
    QFETCH(QStringList, exact);
    QFETCH(QString, name);
    QFETCH(bool, hidden);

    RuleSet rules;
    rules.forceKeepKeywords = forceKeep;
    rules.skipKeywords = skip;
    rules.exactSkipList = exact;
    QCOMPARE(NameFilter(rules).isSystemEntry(name, QString()), hidden);
}

void TestNameFilter::cleanName_data() {
    QTest::addColumn<QString>("removeRegex");
    QTest::addColumn<QStringList>("mappings"); // pattern, name, pattern, name, ...
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");

    // Removes an accelerator such as " (&O)" together with the blanks before it.
    const QString accelerator = QStringLiteral("\\s*\\(&\\w\\)");
    QTest::newRow("no rules keeps ampersand")
        << QString() << QStringList() << QStringLiteral("&Open") << QStringLiteral("&Open");
    // Removal does not trim, so the blanks at both ends survive.
    QTest::newRow("removal, no trimming")
        << accelerator << QStringList() << QStringLiteral(" Open (&O) now ") << QStringLiteral(" Open now ");
    QTest::newRow("removal pattern is case-sensitive")
        << QStringLiteral("open") << QStringList() << QStringLiteral("Open open") << QStringLiteral("Open ");
    // Only an inline option makes the removal pattern ignore case; both words go, leaving the
    // blank between them.
    QTest::newRow("inline option switches case off")
        << QStringLiteral("(?i)open") << QStringList() << QStringLiteral("Open open") << QStringLiteral(" ");
    // Mappings are tried on the name after removal: Open (&O) becomes Open, which matches ^open$.
    QTest::newRow("mapping tested after removal")
        << accelerator << QStringList{QStringLiteral("^open$"), QStringLiteral("Opened")}
        << QStringLiteral("Open (&O)") << QStringLiteral("Opened");
    QTest::newRow("mapping ignores case")
        << QString() << QStringList{QStringLiteral("^open with"), QStringLiteral("Open with")}
        << QStringLiteral("OPEN WITH Editor") << QStringLiteral("Open with");
    // The first pattern that matches anywhere picks the name, and the mapped name replaces the
    // whole name, so Git Bash Here becomes Git.
    QTest::newRow("first matching mapping wins")
        << QString()
        << QStringList{QStringLiteral("git"), QStringLiteral("Git"), QStringLiteral("bash"),
                       QStringLiteral("Bash")}
        << QStringLiteral("Git Bash Here") << QStringLiteral("Git");
    // A pattern that matches every name would put every entry behind one row.
    QTest::newRow("empty pattern is ignored")
        << QString()
        << QStringList{QString(), QStringLiteral("All"), QStringLiteral("x"), QStringLiteral("X")}
        << QStringLiteral("x") << QStringLiteral("X");
    // When removal or a mapping would leave an empty name, the raw name is returned instead.
    QTest::newRow("removal leaving nothing keeps the raw name")
        << QStringLiteral(".*") << QStringList() << QStringLiteral("Open") << QStringLiteral("Open");
    QTest::newRow("mapping to an empty name keeps the raw name")
        << QString() << QStringList{QStringLiteral("^open"), QString()} << QStringLiteral("Open (&O)")
        << QStringLiteral("Open (&O)");
    // A removal pattern that does not compile changes nothing, and an invalid mapping is skipped
    // so that the next one still applies.
    QTest::newRow("invalid removal removes nothing")
        << QStringLiteral("(") << QStringList() << QStringLiteral("a(b") << QStringLiteral("a(b");
    QTest::newRow("invalid mapping never matches")
        << QString()
        << QStringList{QStringLiteral("["), QStringLiteral("Bad"), QStringLiteral("a"), QStringLiteral("A")}
        << QStringLiteral("a[") << QStringLiteral("A");
    QTest::newRow("no mapping matches")
        << QString() << QStringList{QStringLiteral("^zip"), QStringLiteral("Zip")} << QStringLiteral("Print")
        << QStringLiteral("Print");
}

void TestNameFilter::cleanName() {
    QFETCH(QString, removeRegex);
    QFETCH(QStringList, mappings);
    QFETCH(QString, raw);
    QFETCH(QString, expected);

    RuleSet rules;
    rules.removeRegex = removeRegex;
    // Mappings arrive as pattern, name pairs, and a trailing unpaired pattern is dropped. Patterns
    // get CaseInsensitiveOption here, as RuleSet::load gives them, which is why mappings ignore
    // case.
    for (int i = 0; i + 1 < mappings.size(); i += 2)
        rules.nameMappings.append(
            {QRegularExpression(mappings[i], QRegularExpression::CaseInsensitiveOption), mappings[i + 1]});
    QCOMPARE(NameFilter(rules).cleanName(raw), expected);
}

QTEST_GUILESS_MAIN(TestNameFilter)
#include "tst_namefilter.moc"
