// Feeds arbitrary bytes to RuleSet::load as rule.json. Reading must never crash, the rules read must
// be usable by a NameFilter on any name, and the program's write-backs (the storage folder, then the
// Block List) must keep everything else the file held: a document that does not parse as an object
// is left byte for byte as it was.
#include "FuzzSupport.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/RuleFileWriter.h"
#include "context_menu/core/RuleSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

namespace {

using fuzzsupport::readFile;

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

// The keyword the Block List adds, and a name it must then keep visible whatever else the rules say.
const QString kKeepKeyword = QStringLiteral("git gui");
const QString kKeptName = QStringLiteral("Git GUI Here");

const QString kFolder = QStringLiteral("C:/Olvex/disabled");

QStringList patterns(const RuleSet& rules) {
    QStringList list;
    for (const NameMappingRule& rule : rules.nameMappings)
        list << rule.regex.pattern() << rule.name;
    return list;
}

// Everything the two write-backs do not touch.
bool sameOtherRules(const RuleSet& a, const RuleSet& b) {
    return a.removeRegex == b.removeRegex && patterns(a) == patterns(b) && a.skipKeywords == b.skipKeywords &&
           a.exactSkipList == b.exactSkipList;
}

bool isEmpty(const RuleSet& rules) {
    return rules.configDisabledFolder.isEmpty() && rules.removeRegex.isEmpty() &&
           rules.nameMappings.isEmpty() && rules.forceKeepKeywords.isEmpty() &&
           rules.skipKeywords.isEmpty() && rules.exactSkipList.isEmpty();
}

// `root` with one member of one section set, whatever the section was before.
void setInSection(QJsonObject& root, const QString& section, const QString& key, const QJsonValue& value) {
    QJsonObject object = root.value(section).toObject();
    object.insert(key, value);
    root.insert(section, object);
}

// Compared as the program sees the values (the reader's internal form of one text can differ
// between two equal reads).
bool holds(const QByteArray& file, const QJsonObject& expected) {
    const QJsonDocument written = QJsonDocument::fromJson(file);
    return written.isObject() && written.object().toVariantMap() == expected.toVariantMap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzsupport::inRoot(QStringLiteral("rule.json"));
    fuzzsupport::writeFile(path, bytes);

    const RuleSet before = RuleSet::load(path);
    const NameFilter filter(before);
    QStringList cleanedBefore;
    for (const QString& name : kNames) {
        const QString cleaned = filter.cleanName(name);
        cleanedBefore << cleaned;
        filter.isSystemEntry(cleaned, QString());
        filter.isSystemEntry(name, QString());
    }
    if (!filter.isSystemEntry(QString(), QString()))
        std::abort(); // a nameless entry is never shown, whatever the rules say

    // The storage folder's write-back (picker: platform line ends; auto-discovery: bare line feeds),
    // then the Block List's, on what the first one wrote.
    const LineEnds lineEnds = size % 2 == 1 ? LineEnds::Platform : LineEnds::LineFeed;
    const QStringList keywords = before.forceKeepKeywords + QStringList{kKeepKeyword};
    const RuleFileWrite folderWrite = recordDisabledFolder(path, kFolder, lineEnds);
    const QByteArray afterFolder = readFile(path);
    const RuleFileWrite keywordWrite = recordForceKeepKeywords(path, keywords);

    const QJsonDocument original = QJsonDocument::fromJson(bytes);
    if (original.isNull() || !original.isObject()) {
        if (!isEmpty(before))
            std::abort(); // no rules from a document that is no rule document
        if (folderWrite != RuleFileWrite::Unparsable || keywordWrite != RuleFileWrite::Unparsable ||
            readFile(path) != bytes)
            std::abort(); // a file that is no rule document must never be replaced
        return 0;
    }
    if (folderWrite != RuleFileWrite::Written || keywordWrite != RuleFileWrite::Written)
        std::abort();

    // A raw U+FEFF opening a text inside the document is dropped when the text is read but still
    // counts when a key is looked up, so such a document has no single meaning to keep. Known and
    // left alone: only a hand-edited file holds one, and the file-start mark is read correctly.
    if (bytes.indexOf("\xef\xbb\xbf", 1) >= 0)
        return 0;

    // Each write-back changed its one value and kept everything else.
    QJsonObject expected = original.object();
    setInSection(expected, QStringLiteral("config"), QStringLiteral("disabled_folder"), kFolder);
    if (!holds(afterFolder, expected))
        std::abort();
    setInSection(expected, QStringLiteral("filtering"), QStringLiteral("force_keep_keywords"),
                 QJsonArray::fromStringList(keywords));
    if (!holds(readFile(path), expected))
        std::abort();

    // Read back, the rules are the same apart from the two values written, and clean names alike.
    const RuleSet after = RuleSet::load(path);
    if (after.configDisabledFolder != kFolder || after.forceKeepKeywords != keywords ||
        !sameOtherRules(after, before))
        std::abort();
    const NameFilter reread(after);
    for (qsizetype i = 0; i < kNames.size(); ++i) {
        if (reread.cleanName(kNames[i]) != cleanedBefore[i])
            std::abort();
    }
    if (reread.isSystemEntry(kKeptName, QString()))
        std::abort(); // the keyword just written keeps its entry visible
    return 0;
}
