/*
 * Decides whether an export file holds a whole registry key before the key may be deleted. Three
 * checks run in order: the file touches only the key and its subkeys, it ends with a blank line,
 * and every key the live registry now has at or under keyPath appears among the export's keys. The
 * first check that fails writes its reason to *why and returns false.
 */
#include "context_menu/core/ArchiveProof.h"

#include "platform/RegistryReader.h"
#include "regfile/RegScope.h"

#include <QSet>

namespace {

// A finished export ends with the blank line after its last key; a cut one does not.
bool endsWithBlankLine(const QByteArray& bytes) {
    // Widens an ASCII terminator to UTF-16 by pairing each byte with a zero byte; little-endian
    // "\n\n" becomes 0A 00 0A 00. A file with an odd byte count never matches.
    const auto endsWithUtf16 = [&bytes](const char* ascii, bool littleEndian) {
        const QByteArray text(ascii);
        QByteArray wide;
        for (char c : text)
            wide += littleEndian ? QByteArray(1, c) + '\0' : QByteArray(1, '\0') + c;
        return bytes.size() % 2 == 0 && bytes.endsWith(wide);
    };
    if (bytes.startsWith("\xff\xfe"))
        return endsWithUtf16("\r\n\r\n", true) || endsWithUtf16("\n\n", true);
    if (bytes.startsWith("\xfe\xff"))
        return endsWithUtf16("\r\n\r\n", false) || endsWithUtf16("\n\n", false);
    // Without a UTF-16 byte-order mark the bytes are compared as 8-bit text.
    return bytes.endsWith("\r\n\r\n") || bytes.endsWith("\n\n");
}

// Every key at or below keyPath that the registry has, lower-cased; the first one the export lacks
// goes to *missing.
bool registryKeysExported(RegistryReader& registry, const QString& keyPath, const QSet<QString>& exported,
                          QString* missing) {
    // Both sides are lower-cased, so a case difference between the registry and the file does not
    // count as missing.
    if (!exported.contains(keyPath.toLower())) {
        *missing = keyPath;
        return false;
    }
    // Recurses through the live subtree and stops at the first key the export lacks.
    const QStringList children = registry.open(keyPath)->childGroups();
    for (const QString& child : children) {
        if (!registryKeysExported(registry, keyPath + QLatin1Char('\\') + child, exported, missing))
            return false;
    }
    return true;
}

} // namespace

bool isCompleteExport(const QByteArray& bytes, const QString& keyPath, RegistryReader& registry,
                      QString* why) {
    const regfile::ScopeCheck scope = regfile::checkScope(bytes, keyPath);
    if (!scope.ok) {
        *why = scope.error;
        return false;
    }
    if (!endsWithBlankLine(bytes)) {
        *why = QStringLiteral("the export file ends before its last key is complete");
        return false;
    }
    QSet<QString> exported;
    for (const QString& path : scope.keyPaths)
        exported.insert(path.toLower());
    QString missing;
    if (!registryKeysExported(registry, keyPath, exported, &missing)) {
        *why = QStringLiteral("the export file lacks the key %1").arg(missing);
        return false;
    }
    return true;
}
