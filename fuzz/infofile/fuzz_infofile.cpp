// Feeds arbitrary bytes to the context-menu page as the info files of its storage folder (the input is
// split in two at the first 0xFF byte: one info file per part). Listing the disabled entries must never
// crash, and the recovery of accidentally disabled entries, with the `reg` program missing so that
// every import fails, must remove no pair whose export file it could not import and nothing that is
// not an info file of the storage folder.
#include "FuzzPage.h"

#include <cstdint>
#include <cstdlib>

// The page declares this class its friend; the target brings its own definition.
class ContextMenuTestAccess {
public:
    static void useStorage(ContextMenuWidget& w, const QString& folder) {
        w.m_disabledFolderPath = folder;
        w.m_isFolderValid = true;
    }
    static void scanDisabledFolder(ContextMenuWidget& w, ItemKeyMap& map) { w.scanDisabledFolder(map); }
    static void recover(ContextMenuWidget& w) { w.recoverAccidentalDisabledItems(); }
};

namespace {
using Access = ContextMenuTestAccess;

using fuzzpage::rootFolder;
using fuzzpage::writeFile;

QString storage() {
    return QDir(rootFolder()).filePath(QStringLiteral("disabled"));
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

ContextMenuWidget& page() {
    static ContextMenuWidget* const p = fuzzpage::makePage(kHive);
    return *p;
}

// An export of the key the info file's first line names, so that the import check admits it and the
// missing program is what makes the import fail.
QByteArray exportFor(const QByteArray& info) {
    const QString keyPath = QString::fromUtf8(info.left(info.indexOf('\n'))).trimmed();
    return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"x\"\r\n\r\n")
        .arg(keyPath)
        .toUtf8();
}

const QString kBaseA = QStringLiteral("HKEY_CLASSES_ROOT_STAR_shell_a");
const QString kBaseB = QStringLiteral("HKEY_CLASSES_ROOT_Directory_shellex_ContextMenuHandlers_b");
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzpage::startApplication(argc, argv);
    writeFile(AppConfig::getRuleJsonPath(), kRules);
    Access::useStorage(page(), storage());
    // A file beside the storage folder that recovery must never touch.
    writeFile(QDir(rootFolder()).filePath(QStringLiteral("outside.txt")), "HKEY_CLASSES_ROOT\\x\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\xff');
    const QByteArray first = cut < 0 ? bytes : bytes.left(cut);

    QDir folder(storage());
    if (!folder.removeRecursively() || !QDir().mkpath(storage()))
        std::abort();
    const auto file = [](const QString& name) { return storage() + QLatin1Char('/') + name; };
    // The first info file always has an export beside it; the second one only for odd sizes, and
    // then one that is no export at all.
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
    writeFile(file(QStringLiteral("notes.bin")), "kept");

    ContextMenuWidget& w = page();
    ItemKeyMap map;
    Access::scanDisabledFolder(w, map);
    int listed = 0;
    for (const QStringList& keys : map) {
        for (const QString& key : keys) {
            if (key.isEmpty())
                __builtin_trap(); // an entry without a key could never be restored
            ++listed;
        }
    }
    if (listed > infoFiles)
        __builtin_trap();

    Access::recover(w);
    // Every import fails, so every pair with an export file stays whole.
    if (!QFile::exists(file(kBaseA + QStringLiteral(".txt"))) ||
        !QFile::exists(file(kBaseA + QStringLiteral(".reg"))))
        __builtin_trap();
    if (cut >= 0 && secondHasExport &&
        (!QFile::exists(file(kBaseB + QStringLiteral(".txt"))) ||
         !QFile::exists(file(kBaseB + QStringLiteral(".reg")))))
        __builtin_trap();
    if (!QFile::exists(file(QStringLiteral("notes.bin"))) ||
        !QFile::exists(QDir(rootFolder()).filePath(QStringLiteral("outside.txt"))) ||
        !QFile::exists(AppConfig::getRuleJsonPath()))
        __builtin_trap();
    return 0;
}
