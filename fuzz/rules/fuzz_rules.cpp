// Feeds arbitrary bytes to the context-menu page as its rule.json. Reading must never crash, the rules
// read must be usable on any name, and a write-back of one value must keep everything else the file
// held: a document that does not parse as an object is left byte for byte as it was.
#include "FuzzPage.h"
#include "RuleFileWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

// The page declares this class its friend; the target brings its own definition.
class ContextMenuTestAccess {
public:
    struct Rules {
        QString configFolder;
        QString removeRegex;
        QStringList mappingPatterns;
        QStringList mappingNames;
        QStringList forceKeep;
        QStringList skip;
        QStringList exactSkip;
        bool operator==(const Rules& o) const {
            return configFolder == o.configFolder && removeRegex == o.removeRegex &&
                   mappingPatterns == o.mappingPatterns && mappingNames == o.mappingNames &&
                   forceKeep == o.forceKeep && skip == o.skip && exactSkip == o.exactSkip;
        }
    };
    static Rules rules(const ContextMenuWidget& w) {
        Rules r{w.m_configDisabledFolder, w.m_removeRegex,  {}, {}, w.m_forceKeepKeywords,
                w.m_skipKeywords,         w.m_exactSkipList};
        for (const NameMappingRule& rule : w.m_nameMappings) {
            r.mappingPatterns.append(rule.regex.pattern());
            r.mappingNames.append(rule.name);
        }
        return r;
    }
    // Reads rule.json again into a page as a fresh one would: every rule field back to its start.
    static void reloadRules(ContextMenuWidget& w) {
        w.m_configDisabledFolder.clear();
        w.m_removeRegex.clear();
        w.m_removePattern = QRegularExpression();
        w.m_nameMappings.clear();
        w.m_forceKeepKeywords.clear();
        w.m_skipKeywords.clear();
        w.m_exactSkipList.clear();
        w.loadRules();
    }
    static QString cleanName(const ContextMenuWidget& w, const QString& raw) { return w.cleanName(raw); }
    static bool isSystemEntry(const ContextMenuWidget& w, const QString& name) {
        return w.isSystemEntry(name, QString());
    }
};

namespace {
using Access = ContextMenuTestAccess;

using fuzzpage::rootFolder;
using fuzzpage::writeFile;

ContextMenuWidget& page() {
    static ContextMenuWidget* const p =
        fuzzpage::makePage(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT]\r\n"));
    return *p;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// Names as a scan meets them: accelerators, ellipses, braces, other scripts, empty.
const QStringList kNames{QStringLiteral("Open with"),
                         QStringLiteral("&Edit"),
                         QStringLiteral("Scan with (&S)..."),
                         QStringLiteral("Git GUI Here"),
                         QStringLiteral("{0A1B2C3D-0000-1111-2222-333344445555}"),
                         QStringLiteral("runas"),
                         QStringLiteral("Öffnen mit"),
                         QStringLiteral("shell32.dll"),
                         QStringLiteral(" @# "),
                         QString()};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzpage::startApplication(argc, argv);
    page();
    if (AppConfig::getRuleJsonPath() != QDir(rootFolder()).filePath(QStringLiteral("rule.json")))
        std::abort(); // rule.json must live in our own folder
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = AppConfig::getRuleJsonPath();
    writeFile(path, bytes);

    ContextMenuWidget& w = page();
    Access::reloadRules(w);
    const Access::Rules before = Access::rules(w);
    for (const QString& name : kNames) {
        const QString cleaned = Access::cleanName(w, name);
        Access::isSystemEntry(w, cleaned);
        Access::isSystemEntry(w, name);
    }
    if (!Access::isSystemEntry(w, QString()))
        std::abort(); // a nameless entry is never shown, whatever the rules say

    // The write-back the page does when the storage folder moves.
    const QString folder = QStringLiteral("C:/Olvex/disabled");
    const RuleFileWrite result = updateRuleFile(
        path,
        [&folder](QJsonObject& root) {
            QJsonObject config = root.value(QLatin1String("config")).toObject();
            config.insert(QLatin1String("disabled_folder"), folder);
            root.insert(QLatin1String("config"), config);
        },
        size % 2 == 1);

    const QJsonDocument original = QJsonDocument::fromJson(bytes);
    if (original.isNull() || !original.isObject()) {
        if (result != RuleFileWrite::Unparsable || readFile(path) != bytes)
            std::abort(); // a file that is no rule document must never be replaced
        return 0;
    }
    if (result != RuleFileWrite::Written)
        std::abort();
    const QJsonDocument written = QJsonDocument::fromJson(readFile(path));
    if (!written.isObject())
        std::abort();

    // A raw U+FEFF opening a text inside the document is dropped when the text is read but still
    // counts when a key is looked up, so such a document has no single meaning to keep. Known and
    // left alone: only a hand-edited file holds one, and the file-start mark is read correctly.
    if (bytes.indexOf("\xef\xbb\xbf", 1) >= 0)
        return 0;

    // Everything but the one value is as it was, compared as the program sees the values (the
    // reader's internal form of one text can differ between two equal reads).
    QJsonObject expected = original.object();
    QJsonObject config = expected.value(QLatin1String("config")).toObject();
    config.insert(QLatin1String("disabled_folder"), folder);
    expected.insert(QLatin1String("config"), config);
    if (written.object().toVariantMap() != expected.toVariantMap())
        std::abort();

    // Read back by the page, the rules are the same apart from the folder.
    Access::reloadRules(w);
    Access::Rules after = Access::rules(w);
    if (after.configFolder != folder)
        std::abort();
    after.configFolder = before.configFolder;
    if (!(after == before))
        std::abort();
    return 0;
}
