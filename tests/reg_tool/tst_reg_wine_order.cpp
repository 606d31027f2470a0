/*
 * Checks that the sandboxed reg tool orders subkeys exactly as Wine's own registry does. The test
 * builds one .reg import holding 25 children and a second level of 6 verbs under "Shell", then
 * runs the same sequence on Wine's `reg` and on the tool: import, delete two keys, import them
 * back. It then lists the direct children four ways: Wine's export, the tool's export,
 * HiveRegistryReader on the sandbox file, and Wine's `reg query` output. Each listing must match
 * Wine's export order. ChildOrder, a parse handler, turns an export file into that list of child
 * names.
 */
#include "RegFileBytes.h"
#include "platform/HiveRegistryReader.h"
#include "regfile/RegParser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString kParent = QStringLiteral("HKEY_CLASSES_ROOT\\OlvexOrder");

// Names whose order depends on how case and punctuation compare, in scrambled order; "Shell" holds a
// second level.
const QStringList kNames{"z",   "A_B", "AZB",    "a b",     "10",     "9",      "Ab",   "aA",  "_x",
                         "[x]", "~t",  "b",      "B1",      "$d",     "-m",     ".e",   "a.b", "a-b",
                         "a~",  "E",   "\u00e4", "\u00c42", "\u00e9", "\u03a9", "Shell"};
// Verbs differing only in case or in a trailing digit, so their order under "Shell" depends on how
// case compares.
const QStringList kVerbs{"open", "Print", "Open2", "_x", "edit", "OPEN1"};

// Each section becomes a key with a "Made" value set to its last path component, with CRLF line
// endings. For example, "…\Shell\open" yields [HKEY_CLASSES_ROOT\OlvexOrder\Shell\open] followed
// by "Made"="open".
QString importText(const QStringList& sections) {
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    for (const QString& s : sections)
        text += "[" + s + "]\r\n\"Made\"=\"" + s.section('\\', -1) + "\"\r\n\r\n";
    return text;
}

// The child names of `parent` in the order in which an export file lists their sections.
class ChildOrder : public regfile::ParseHandler {
public:
    explicit ChildOrder(const QString& parent) : m_prefix(parent + '\\') {}
    // Keeps direct children only, matched case-insensitively. The parent's own section lacks the
    // trailing backslash, so it never matches. A section such as "…\OlvexOrder\Shell\open" leaves
    // the rest "Shell\open", which is skipped under kParent.
    QString keySection(QStringView path, bool) override {
        if (path.startsWith(m_prefix, Qt::CaseInsensitive)) {
            const QStringView rest = path.mid(m_prefix.size());
            if (!rest.contains(u'\\'))
                names << rest.toString();
        }
        return {};
    }
    // Values play no part in the order, so they are ignored.
    QString valueLine(QStringView, bool, quint32, QByteArray&) override { return {}; }
    QStringList names;

private:
    QString m_prefix;
};

// A parse failure only warns and returns the names read so far. The size check in the test then
// fails.
QStringList childrenInExport(const QString& file, const QString& parent) {
    ChildOrder order(parent);
    regfile::ParseError error;
    if (!regfile::parseFile(file, order, &error))
        qWarning() << file << error.toString();
    return order.names;
}

} // namespace

// The sandbox lists subkeys in the order Wine's own registry lists them, after the same imports, a
// delete and a restore, through `reg query`, through an export and through the hive reader.
class TestRegWineOrder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void subkeysInWinesOrder();

private:
    // Returns the exit code, or -1 on timeout or crash. Standard output is captured only when
    // `output` is given.
    int wine(const QStringList& args, QByteArray* output = nullptr);
    int standIn(const QStringList& args);
    // Wine maps Z: to the Unix root, so "/tmp/x/all.reg" becomes "Z:\tmp\x\all.reg".
    QString windowsPath(const QString& path) const {
        return "Z:" + QDir::toNativeSeparators(path).replace('/', '\\');
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    QString m_wine;
};

// A skip leaves m_dir null, which cleanupTestCase checks. The fresh prefix lives in the temporary
// directory, so no user registry is touched. The emptied DLL overrides and the removed DISPLAY
// keep wineboot from opening windows or install prompts. It may take up to five minutes.
void TestRegWineOrder::initTestCase() {
    m_wine = QStandardPaths::findExecutable("wine");
    if (m_wine.isEmpty())
        QSKIP("wine is not installed: the order cannot be compared with its registry");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath("sandbox");
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("WINEPREFIX", m_dir->filePath("prefix"));
    m_env.insert("WINEDEBUG", "-all");
    m_env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    m_env.insert("OLVEX_SANDBOX", m_dir->filePath("sandbox"));
    m_env.remove("DISPLAY");
    QProcess boot;
    boot.setProcessEnvironment(m_env);
    boot.start(QStandardPaths::findExecutable("wineboot"), {"-i"});
    QVERIFY(boot.waitForFinished(300000));
}

// Stops this prefix's wineserver so the temporary directory can be removed.
void TestRegWineOrder::cleanupTestCase() {
    if (!m_dir)
        return;
    QProcess kill;
    kill.setProcessEnvironment(m_env);
    kill.start(QStandardPaths::findExecutable("wineserver"), {"-k"});
    kill.waitForFinished(60000);
}

int TestRegWineOrder::wine(const QStringList& args, QByteArray* output) {
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(m_wine, args);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int TestRegWineOrder::standIn(const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(QStringLiteral(OLVEX_REG_TOOL), args);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestRegWineOrder::subkeysInWinesOrder() {
    QStringList sections;
    for (const QString& n : kNames)
        sections << kParent + '\\' + n;
    for (const QString& v : kVerbs)
        sections << kParent + "\\Shell\\" + v;
    const QString all = m_dir->filePath("all.reg");
    QVERIFY(writeAll(all, utf16le(importText(sections))));
    // A key deleted and brought back, as switching an entry off and on does.
    const QString back = m_dir->filePath("back.reg");
    QVERIFY(writeAll(back, utf16le(importText({kParent + "\\Ab", kParent + "\\Shell\\Open2"}))));

    // Wine and the tool run each step in turn, so both see the same history of creation and
    // deletion. Only Wine needs the import path in Windows form.
    for (const QStringList& step : QList<QStringList>{{"import", all},
                                                      {"delete", kParent + "\\Ab", "/f"},
                                                      {"delete", kParent + "\\Shell\\Open2", "/f"},
                                                      {"import", back}}) {
        QStringList winArgs = step;
        if (step[0] == "import")
            winArgs[1] = windowsPath(step[1]);
        QCOMPARE(wine(QStringList{"reg"} + winArgs), 0);
        QCOMPARE(standIn(step), 0);
    }

    // Reads the sandbox hive that the tool's imports wrote.
    const auto reader =
        std::make_shared<HiveRegistryReader>(m_dir->filePath("sandbox/HKEY_CLASSES_ROOT.reg"));
    for (const QString& parent : {kParent, kParent + "\\Shell"}) {
        const QString wineFile = m_dir->filePath("wine.reg");
        const QString ownFile = m_dir->filePath("own.reg");
        QCOMPARE(wine({"reg", "export", parent, windowsPath(wineFile), "/y"}), 0);
        QCOMPARE(standIn({"export", parent, ownFile, "/y"}), 0);
        const QStringList wineOrder = childrenInExport(wineFile, parent);
        // Confirms that Wine exported every child before its order becomes the reference.
        QCOMPARE(wineOrder.size(), parent == kParent ? kNames.size() : kVerbs.size());
        QCOMPARE(childrenInExport(ownFile, parent), wineOrder);
        QCOMPARE(reader->open(parent)->childGroups(), wineOrder);

        // `reg query` prints the subkeys' full paths in a code page of its own: compared where
        // that is plain ASCII.
        QByteArray listing;
        QCOMPARE(wine({"reg", "query", parent}, &listing), 0);
        QStringList queried;
        // Lines are matched as Latin-1 against the full parent path. Names outside ASCII may come
        // back in another encoding.
        const QByteArray prefix = parent.toLatin1() + '\\';
        for (QByteArray line : listing.split('\n')) {
            line = line.trimmed();
            if (line.startsWith(prefix))
                queried << QString::fromLatin1(line.mid(prefix.size()));
        }
        QStringList asciiOrder;
        for (const QString& name : wineOrder)
            if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
                asciiOrder << name;
        // The count is checked before filtering, so every subkey, ASCII or not, must appear in the
        // listing.
        QCOMPARE(queried.size(), wineOrder.size());
        // Drops the non-ASCII names, whose bytes depend on Wine's code page, and then compares
        // only the relative order of the rest.
        queried.erase(std::remove_if(queried.begin(), queried.end(),
                                     [](const QString& n) {
                                         return !std::all_of(n.begin(), n.end(),
                                                             [](QChar c) { return c.unicode() < 0x80; });
                                     }),
                      queried.end());
        QCOMPARE(queried, asciiOrder);
    }
}

QTEST_GUILESS_MAIN(TestRegWineOrder)
#include "tst_reg_wine_order.moc"
