/*
 * Scans HKEY_CLASSES_ROOT for context-menu entries and collects their key paths in m_activeItems
 * under cleaned display names. scanActiveRegistry visits each class group that is not skipped by
 * prefix, checking both the shell verbs and the shellex handlers for items and for the background.
 * It then visits each SystemFileAssociations group. Verbs take their name from MUIVerb, from the
 * default value, or from the key name; handlers take theirs from their CLSID's default value.
 */
#include "ContextMenuWidget.h"
#include "RegistryReader.h"

#include <QRegularExpression>

namespace {

const QString kRoot = QStringLiteral("HKEY_CLASSES_ROOT");
constexpr int kMaxNameLength = 256;

// The match is a case-sensitive prefix test, so both "Interface" and "InterfaceFoo" are skipped,
// and "{" skips every group named like a CLSID.
bool isSkippedGroup(const QString& group) {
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

void ContextMenuWidget::scanActiveRegistry() {
    const QStringList groups = m_deps.registry->open(kRoot)->childGroups();
    for (const QString& group : groups) {
        if (isSkippedGroup(group))
            continue;
        const QString base = kRoot + QLatin1Char('\\') + group;
        scanShellVerbs(base + QLatin1String("\\shell"));
        scanShellExHandlers(base + QLatin1String("\\shellex\\ContextMenuHandlers"));
        scanShellVerbs(base + QLatin1String("\\Background\\shell"));
        scanShellExHandlers(base + QLatin1String("\\Background\\shellex\\ContextMenuHandlers"));
    }

    // The association groups are not filtered by prefix and have no Background keys to scan.
    const QString associations = kRoot + QLatin1String("\\SystemFileAssociations");
    const QStringList associationGroups = m_deps.registry->open(associations)->childGroups();
    for (const QString& group : associationGroups) {
        const QString base = associations + QLatin1Char('\\') + group;
        scanShellVerbs(base + QLatin1String("\\shell"));
        scanShellExHandlers(base + QLatin1String("\\shellex\\ContextMenuHandlers"));
    }
}

void ContextMenuWidget::scanShellVerbs(const QString& shellPath) {
    const std::unique_ptr<RegistryKeyView> shell = m_deps.registry->open(shellPath);
    const QStringList verbs = shell->childGroups();
    for (const QString& verb : verbs) {
        // Each read is bracketed by beginGroup and endGroup, so the view is back at the shell key
        // before the next verb.
        shell->beginGroup(verb);
        QString rawName = shell->value(QStringLiteral("MUIVerb"));
        if (rawName.isEmpty())
            rawName = shell->value(QStringLiteral("."));
        shell->endGroup();
        if (rawName.isEmpty())
            rawName = verb;
        // A 300-character name becomes its first 256 characters plus "...", before the system
        // check and the cleaning see it.
        if (rawName.size() > kMaxNameLength)
            rawName = rawName.left(kMaxNameLength) + QLatin1String("...");
        if (isSystemEntry(rawName, verb))
            continue;
        // Appending lets keys whose names clean to the same text gather under one entry.
        m_activeItems[cleanName(rawName)].append(shellPath + QLatin1Char('\\') + verb);
    }
}

void ContextMenuWidget::scanShellExHandlers(const QString& handlersPath) {
    const QStringList handlers = m_deps.registry->open(handlersPath)->childGroups();
    for (const QString& handler : handlers) {
        // A handler name that is not a CLSID, or whose CLSID has no default value, is used as it
        // stands.
        const QString rawName = resolveClsidName(handler);
        if (rawName.isEmpty() || isSystemEntry(rawName, handler))
            continue;
        m_activeItems[cleanName(rawName)].append(handlersPath + QLatin1Char('\\') + handler);
    }
}

QString ContextMenuWidget::resolveClsidName(const QString& keyName) const {
    // Only text in braces made of hex digits and hyphens is looked up under CLSID.
    static const QRegularExpression clsid(QStringLiteral("^\\{[0-9a-fA-F\\-]+\\}$"));
    if (clsid.match(keyName).hasMatch()) {
        const QString name =
            m_deps.registry->open(kRoot + QLatin1String("\\CLSID\\") + keyName)->value(QStringLiteral("."));
        if (!name.isEmpty())
            return name;
    }
    return keyName;
}
