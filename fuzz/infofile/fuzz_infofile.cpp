// Feeds arbitrary bytes to the context menu's core as the info files of its storage folder (the
// input is split in two at the first 0xFF byte: one info file per part). Finding the folder by name
// must adopt it exactly when it holds nothing but archive files, listing the disabled entries must
// never crash and list only entries that can be found again, and the recovery of accidentally
// disabled entries, with a `reg` that fails every import, must remove no pair whose export file it
// could not import, nothing that is not an info file of the storage folder, and hand `reg` nothing
// but an export that passes the import check.
#include "FuzzSupport.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/MenuScanner.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/RegRunner.h"
#include "context_menu/core/RuleSet.h"
#include "context_menu/core/StorageLocator.h"
#include "platform/HiveRegistryReader.h"

#include <QList>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using fuzzsupport::inRoot;
using fuzzsupport::readFile;
using fuzzsupport::writeFile;

// Fails every command, as a `reg` that cannot be started does, and keeps what it was asked to do.
class FailingRegRunner : public RegRunner {
public:
    bool runRegCommand(const QString& operation, const QString& primaryPath,
                       const QString& secondaryPath) override {
        calls.append({operation, primaryPath, secondaryPath});
        return false;
    }
    QList<QStringList> calls;
};

QString storage() {
    return inRoot(QStringLiteral("disabled"));
}

QString ruleJson() {
    return inRoot(QStringLiteral("rule.json"));
}

// Rules like the shipped ones, so that names are cleaned and some count as system entries.
const QByteArray kRules = R"({
    "name_cleaning": {"remove_regex": "\\s*\\(&\\w\\)|&(?=\\w)|\\.\\.\\.$",
                      "mappings": [{"regex": "^open with$", "name": "Open with"}]},
    "filtering": {"force_keep_keywords": ["keep"], "skip_keywords": ["runas", "cmd"],
                  "exact_skip_list": ["open", "edit"]}})";

// One handler class with a name, so that an info file without a name line can resolve it.
const QString kHive = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_CLASSES_ROOT]\r\n\r\n"
                                     "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\r\n"
                                     "@=\"Handler &Name\"\r\n\r\n");

struct Core {
    RuleSet rules = RuleSet::load(ruleJson());
    NameFilter filter{rules};
    std::shared_ptr<HiveRegistryReader> registry = HiveRegistryReader::fromText(kHive);
    MenuScanner scanner{*registry, filter};
};

const Core& core() {
    static const Core* const c = new Core;
    return *c;
}

// An export of the key the info file's first line names, so that the import check admits it and the
// failing `reg` is what makes the import fail.
QByteArray exportFor(const QByteArray& info) {
    const QString keyPath = QString::fromUtf8(info.left(info.indexOf('\n'))).trimmed();
    return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"x\"\r\n\r\n")
        .arg(keyPath)
        .toUtf8();
}

const QString kBaseA = QStringLiteral("HKEY_CLASSES_ROOT_STAR_shell_a");
const QString kBaseB = QStringLiteral("HKEY_CLASSES_ROOT_Directory_shellex_ContextMenuHandlers_b");
const QString kOrphan = QStringLiteral("HKEY_CLASSES_ROOT_STAR_shell_orphan.reg");

QString file(const QString& name) {
    return storage() + QLatin1Char('/') + name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::start();
    writeFile(ruleJson(), kRules);
    core();
    // A file beside the storage folder that recovery must never touch.
    writeFile(inRoot(QStringLiteral("outside.txt")), "HKEY_CLASSES_ROOT\\x\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\xff');
    const QByteArray first = cut < 0 ? bytes : bytes.left(cut);

    QDir folder(storage());
    if (!folder.removeRecursively() || !QDir().mkpath(storage()))
        std::abort();
    // The first info file always has an export beside it; the second one only for odd sizes, and
    // then one that is no export at all. Every other pair of sizes also puts a file there that is
    // no archive file.
    writeFile(file(kBaseA + QStringLiteral(".txt")), first);
    writeFile(file(kBaseA + QStringLiteral(".reg")), exportFor(first));
    int infoFiles = 1;
    const bool secondHasExport = size % 2 == 1;
    if (cut >= 0) {
        writeFile(file(kBaseB + QStringLiteral(".txt")), bytes.mid(cut + 1));
        if (secondHasExport)
            writeFile(file(kBaseB + QStringLiteral(".reg")), "not an export");
        ++infoFiles;
    }
    // An export whose info file is gone may be the only copy of some key: never touched.
    writeFile(file(kOrphan), exportFor("HKEY_CLASSES_ROOT\\*\\shell\\orphan"));
    const bool foreignFile = size / 2 % 2 == 1;
    if (foreignFile)
        writeFile(file(QStringLiteral("notes.bin")), "kept");

    // The configured folder is gone: the folder of the same name in the root folder is adopted, and
    // recorded in rule.json, only when it looks like a storage folder.
    const Core& c = core();
    const StorageLocation location = StorageLocator(fuzzsupport::rootFolder(), ruleJson())
                                         .findDisabledFolder(inRoot(QStringLiteral("moved/disabled")));
    if (location.valid == foreignFile)
        __builtin_trap();
    if (foreignFile) {
        if (location.problem != StorageLocation::Problem::UnexpectedFiles || readFile(ruleJson()) != kRules)
            __builtin_trap();
    } else {
        const RuleSet recorded = RuleSet::load(ruleJson());
        if (location.path != storage() || recorded.configDisabledFolder != location.path ||
            recorded.removeRegex != c.rules.removeRegex || recorded.skipKeywords != c.rules.skipKeywords ||
            recorded.exactSkipList != c.rules.exactSkipList ||
            recorded.forceKeepKeywords != c.rules.forceKeepKeywords ||
            recorded.nameMappings.size() != c.rules.nameMappings.size())
            __builtin_trap();
        writeFile(ruleJson(), kRules);
    }

    FailingRegRunner runner;
    ArchiveStore store(storage(), runner, *c.registry);
    ItemKeyMap map;
    store.scanDisabledFolder(map, c.scanner, c.filter);
    int listed = 0;
    for (const QStringList& keys : map) {
        for (const QString& key : keys) {
            if (key.isEmpty())
                __builtin_trap(); // an entry without a key could never be restored
            // A listed entry's pairs must be found again, or switching it on would find nothing.
            const QStringList baseNames = store.findArchiveBaseNames(key);
            if (baseNames.isEmpty())
                __builtin_trap();
            for (const QString& baseName : baseNames) {
                if (baseName != kBaseA && baseName != kBaseB)
                    __builtin_trap();
            }
            ++listed;
        }
    }
    if (listed > infoFiles)
        __builtin_trap();
    if (!runner.calls.isEmpty())
        __builtin_trap(); // listing changes nothing

    store.recoverAccidentalDisabledItems(c.filter);
    // Only the first pair's export can pass the import check; the second one's is no export.
    if (runner.calls.size() > 1)
        __builtin_trap();
    for (const QStringList& call : runner.calls) {
        if (call != QStringList{QStringLiteral("import"), file(kBaseA + QStringLiteral(".reg")), QString()})
            __builtin_trap();
    }
    // Every import fails, so every pair with an export file stays whole.
    if (!QFile::exists(file(kBaseA + QStringLiteral(".txt"))) ||
        !QFile::exists(file(kBaseA + QStringLiteral(".reg"))))
        __builtin_trap();
    if (cut >= 0 && secondHasExport &&
        (!QFile::exists(file(kBaseB + QStringLiteral(".txt"))) ||
         !QFile::exists(file(kBaseB + QStringLiteral(".reg")))))
        __builtin_trap();
    if ((foreignFile && !QFile::exists(file(QStringLiteral("notes.bin")))) || !QFile::exists(file(kOrphan)) ||
        !QFile::exists(inRoot(QStringLiteral("outside.txt"))) || !QFile::exists(ruleJson()))
        __builtin_trap();
    return 0;
}
