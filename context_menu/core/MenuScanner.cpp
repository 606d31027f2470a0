/*
 * Fills an ItemKeyMap by walking HKEY_CLASSES_ROOT: each top-level group with a shell, shellex or
 * Background subkey, then every group under SystemFileAssociations. The two scan methods read the
 * verbs and handlers. Each found key is named from its MUIVerb, default value or class name, with
 * indirect references looked up, then cut to kMaxNameLength, tested by the NameFilter and cleaned.
 * Its path is appended under the cleaned name, so keys with the same cleaned name form one entry.
 */
#include "context_menu/core/MenuScanner.h"

#include "context_menu/core/NameFilter.h"
#include "platform/IndirectString.h"
#include "platform/RegistryReader.h"

#include <QRegularExpression>

namespace {

const QString kRoot = QStringLiteral("HKEY_CLASSES_ROOT");

bool isSkippedGroup(const QString& group) {
    // Matched with case-sensitive startsWith; "{" passes over class identifier groups at the root.
    static const QLatin1String prefixes[] = {QLatin1String("{"),         QLatin1String("AppID"),
                                             QLatin1String("Interface"), QLatin1String("TypeLib"),
                                             QLatin1String("MediaType"), QLatin1String("MIME")};
    for (const QLatin1String& prefix : prefixes) {
        if (group.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

void MenuScanner::scanActiveRegistry(ItemKeyMap& items) const {
    const std::unique_ptr<RegistryKeyView> root = m_registry.open(kRoot);
    const QStringList groups = root->childGroups();
    for (const QString& group : groups) {
        if (isSkippedGroup(group))
            continue;
        // Most of the tens of thousands of groups hold no menu at all: one look at the group's own
        // subkeys spares the four opens of keys that do not exist.
        root->beginGroup(group);
        const QStringList children = root->childGroups();
        root->endGroup();
        const bool hasShell = children.contains(QLatin1String("shell"), Qt::CaseInsensitive);
        const bool hasShellEx = children.contains(QLatin1String("shellex"), Qt::CaseInsensitive);
        const bool hasBackground = children.contains(QLatin1String("Background"), Qt::CaseInsensitive);
        if (!hasShell && !hasShellEx && !hasBackground)
            continue;
        const QString base = kRoot + QLatin1Char('\\') + group;
        if (hasShell)
            scanShellVerbs(base + QLatin1String("\\shell"), items);
        if (hasShellEx)
            scanShellExHandlers(base + QLatin1String("\\shellex\\ContextMenuHandlers"), items);
        if (hasBackground) {
            scanShellVerbs(base + QLatin1String("\\Background\\shell"), items);
            scanShellExHandlers(base + QLatin1String("\\Background\\shellex\\ContextMenuHandlers"), items);
        }
    }

    // These groups are scanned for both shell and shellex without the child check above.
    const QString associations = kRoot + QLatin1String("\\SystemFileAssociations");
    const QStringList associationGroups = m_registry.open(associations)->childGroups();
    for (const QString& group : associationGroups) {
        const QString base = associations + QLatin1Char('\\') + group;
        scanShellVerbs(base + QLatin1String("\\shell"), items);
        scanShellExHandlers(base + QLatin1String("\\shellex\\ContextMenuHandlers"), items);
    }
}

void MenuScanner::scanShellVerbs(const QString& shellPath, ItemKeyMap& items) const {
    const std::unique_ptr<RegistryKeyView> shell = m_registry.open(shellPath);
    const QStringList verbs = shell->childGroups();
    for (const QString& verb : verbs) {
        shell->beginGroup(verb);
        // A MUIVerb wins over the default value even when it stays an unresolved reference.
        QString rawName = resolveIndirect(shell->value(QStringLiteral("MUIVerb")));
        if (rawName.isEmpty())
            rawName = resolveIndirect(shell->value(QStringLiteral(".")));
        shell->endGroup();
        // The verb's key name is the last fallback, so every verb has a name to filter.
        if (rawName.isEmpty())
            rawName = verb;
        // Example: a 300-character text becomes its first 256 characters plus "...", 259 in all.
        if (rawName.size() > kMaxNameLength)
            rawName = rawName.left(kMaxNameLength) + QLatin1String("...");
        // The filter sees the uncleaned name; only the map key is cleaned.
        if (m_filter.isSystemEntry(rawName, verb))
            continue;
        items[m_filter.cleanName(rawName)].append(shellPath + QLatin1Char('\\') + verb);
    }
}

void MenuScanner::scanShellExHandlers(const QString& handlersPath, ItemKeyMap& items) const {
    const QStringList handlers = m_registry.open(handlersPath)->childGroups();
    for (const QString& handler : handlers) {
        // Key names that are not class identifiers pass through as the handler's name.
        const QString rawName = resolveClsidName(handler);
        if (rawName.isEmpty() || m_filter.isSystemEntry(rawName, handler))
            continue;
        items[m_filter.cleanName(rawName)].append(handlersPath + QLatin1Char('\\') + handler);
    }
}

bool MenuScanner::isClsid(const QString& keyName) {
    // Any run of hex digits and hyphens in braces matches, so "{0}" counts as well as a full
    // identifier.
    static const QRegularExpression clsid(QStringLiteral("^\\{[0-9a-fA-F\\-]+\\}$"));
    return clsid.match(keyName).hasMatch();
}

QString MenuScanner::resolveClsidName(const QString& keyName) const {
    if (isClsid(keyName)) {
        const QString name =
            m_registry.open(kRoot + QLatin1String("\\CLSID\\") + keyName)->value(QStringLiteral("."));
        // A class without a registered name falls back to the key name.
        if (!name.isEmpty())
            return resolveIndirect(name);
    }
    return keyName;
}

QString MenuScanner::resolveIndirect(const QString& name) const {
    // Without a resolver, or for a text not starting with '@', nothing is looked up. An unresolved
    // reference comes back unchanged and, since it still starts with '@',
    // NameFilter::isSystemEntry hides it.
    if (!m_strings || !name.startsWith(QLatin1Char('@')))
        return name;
    const QString text = m_strings->resolve(name);
    return text.isEmpty() ? name : text;
}
