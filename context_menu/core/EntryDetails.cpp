/*
 * Turns a context-menu key path into a KeyDetails. where() puts into words the path's segments
 * before the first shell or shellex key. describe() reads a verb's command or a handler's class
 * from the live registry, and describeArchived() reads the same facts from a parsed export file,
 * marking the result Archive only when the file loads and holds the key. Both get the handler file
 * through classFile(). groupText() finds a type's extensions through a map that is built from
 * every extension group on first use and then kept for the object's life.
 */
#include "context_menu/core/EntryDetails.h"

#include "context_menu/core/MenuScanner.h"
#include "platform/RegistryReader.h"
#include "regfile/RegParser.h"
#include "regfile/RegTree.h"

namespace {

const QString kRoot = QStringLiteral("HKEY_CLASSES_ROOT");

// Case-insensitive, as registry key names are.
bool same(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Verbs under shell do not contain this segment, so this test alone decides isHandler.
bool isHandlerPath(const QString& keyPath) {
    return keyPath.contains(QLatin1String("\\shellex\\ContextMenuHandlers\\"), Qt::CaseInsensitive);
}

QString lastSection(const QString& keyPath) {
    return keyPath.mid(keyPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

// A null key, a missing value or any non-string type gives an empty text, which text() shows as
// "(none)". The name "." selects the default value, looked up under an empty name.
QString textOf(const regfile::Key* key, const QString& name) {
    if (!key)
        return QString();
    const regfile::Value* value = key->value(name == QLatin1String(".") ? QStringView() : QStringView(name));
    if (!value || (value->type != regfile::TypeString && value->type != regfile::TypeExpandString))
        return QString();
    return regfile::stringFromData(value->data);
}

QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

} // namespace

// The first case that applies wins: an unreadable archive, then a handler, then a command, then
// DelegateExecute. A verb with both a command and DelegateExecute shows only the command.
QString KeyDetails::summary() const {
    QString runs;
    if (source == Source::NoArchive)
        runs = QStringLiteral("its export file cannot be read");
    else if (isHandler)
        runs = QStringLiteral("handler %1").arg(clsid.isEmpty() ? QStringLiteral("(unknown class)") : clsid) +
               (handlerFile.isEmpty() ? QString() : QStringLiteral(" in %1").arg(handlerFile));
    else if (!command.isEmpty())
        runs = QStringLiteral("runs %1").arg(command);
    else if (!delegateExecute.isEmpty())
        runs = QStringLiteral("runs %1 (DelegateExecute)").arg(delegateExecute);
    else
        runs = QStringLiteral("no command");
    return where + QStringLiteral(": ") + runs;
}

QString KeyDetails::text() const {
    QStringList lines{keyPath, QStringLiteral("    Appears on: %1").arg(where)};
    // Nothing past the location is known for such a key, so the fact lines are left out.
    if (source == Source::NoArchive) {
        lines << QStringLiteral("    Switched off; its export file cannot be read.");
        return lines.join(QLatin1Char('\n'));
    }
    if (isHandler) {
        lines << QStringLiteral("    Handler class: %1").arg(orNone(clsid))
              << QStringLiteral("    Handler file: %1").arg(orNone(handlerFile));
    } else {
        lines << QStringLiteral("    Command: %1").arg(orNone(command));
        if (!delegateExecute.isEmpty())
            lines << QStringLiteral("    DelegateExecute: %1").arg(delegateExecute);
    }
    if (source == Source::Archive)
        lines << QStringLiteral("    Switched off; read from its export file.");
    return lines.join(QLatin1Char('\n'));
}

QString EntryDetails::where(const QString& keyPath) {
    // Example: "HKEY_CLASSES_ROOT\Directory\Background\shell\cmd" splits into five parts. The scan
    // stops at index 3 ("shell"), so place is Directory, Background, giving "Folder background".
    const QStringList parts = keyPath.split(QLatin1Char('\\'));
    // The search starts at index 2, so place always holds at least one segment, even for a group
    // that is itself named shell.
    qsizetype menuKey = 2;
    while (menuKey < parts.size() && !same(parts[menuKey], "shell") && !same(parts[menuKey], "shellex"))
        ++menuKey;
    // Paths outside HKEY_CLASSES_ROOT, or with no shell or shellex segment, are shown as they are.
    if (parts.size() < 3 || !same(parts[0], "HKEY_CLASSES_ROOT") || menuKey >= parts.size())
        return keyPath;
    const QStringList place = parts.mid(1, menuKey - 1);
    if (place.size() == 1)
        return groupText(place[0]);
    if (place.size() == 2 && same(place[0], "Applications"))
        return QStringLiteral("Files opened with %1").arg(place[1]);
    if (place.size() == 2 && same(place[0], "SystemFileAssociations"))
        return QStringLiteral("System file associations: %1").arg(place[1]);
    if (place.size() == 2 && same(place[1], "Background")) {
        if (same(place[0], "Directory") || same(place[0], "Folder"))
            return QStringLiteral("Folder background");
        return QStringLiteral("%1 (background)").arg(groupText(place[0]));
    }
    // Any other shape, such as three segments, is shown as the joined segments.
    return place.join(QLatin1Char('\\'));
}

QString EntryDetails::groupText(const QString& group) {
    if (group == QLatin1String("*"))
        return QStringLiteral("All files");
    if (same(group, "Directory") || same(group, "Folder"))
        return QStringLiteral("Folders");
    if (same(group, "Drive"))
        return QStringLiteral("Drives");
    if (same(group, "DesktopBackground"))
        return QStringLiteral("Desktop background");
    if (same(group, "AllFilesystemObjects"))
        return QStringLiteral("All files and folders");
    if (same(group, "Unknown"))
        return QStringLiteral("Files of unknown type");
    // An extension group names itself; any other group is a program identifier, looked up in
    // reverse through extensionsOf().
    if (group.startsWith(QLatin1Char('.')))
        return QStringLiteral("Files of type %1").arg(group);
    QStringList extensions = extensionsOf(group);
    if (extensions.isEmpty())
        return QStringLiteral("Items of type %1").arg(group);
    // Example: a type with eight extensions is shown with its first six, then "...".
    if (extensions.size() > kMaxExtensionsNamed) {
        extensions = extensions.mid(0, kMaxExtensionsNamed);
        extensions << QStringLiteral("...");
    }
    return QStringLiteral("Files of type %1").arg(extensions.join(QStringLiteral(", ")));
}

QStringList EntryDetails::extensionsOf(const QString& progId) {
    // Built on the first call and kept, so later registry changes are not seen by this object.
    if (!m_extensionsByProgId) {
        QHash<QString, QStringList> map;
        const std::unique_ptr<RegistryKeyView> root = m_registry.open(kRoot);
        const QStringList groups = root->childGroups();
        for (const QString& group : groups) {
            if (!group.startsWith(QLatin1Char('.')))
                continue;
            root->beginGroup(group);
            const QString target = root->value(QStringLiteral("."));
            root->endGroup();
            // An extension without a default value names no type. Both sides are lowered, so a
            // program identifier matches whatever its letter case.
            if (!target.isEmpty())
                map[target.toLower()].append(group);
        }
        m_extensionsByProgId = std::move(map);
    }
    return m_extensionsByProgId->value(progId.toLower());
}

QString EntryDetails::classFile(const QString& clsid) {
    // A class that is empty or not in braces gets no file, without a registry read.
    if (!MenuScanner::isClsid(clsid))
        return QString();
    return m_registry.open(kRoot + QLatin1String("\\CLSID\\") + clsid + QLatin1String("\\InprocServer32"))
        ->value(QStringLiteral("."));
}

KeyDetails EntryDetails::describe(const QString& keyPath) {
    KeyDetails details;
    details.keyPath = keyPath;
    details.where = where(keyPath);
    details.isHandler = isHandlerPath(keyPath);
    if (details.isHandler) {
        const QString name = lastSection(keyPath);
        // A handler key named by a class identifier is that class; otherwise the key's default
        // value names it.
        details.clsid =
            MenuScanner::isClsid(name) ? name : m_registry.open(keyPath)->value(QStringLiteral("."));
        details.handlerFile = classFile(details.clsid);
    } else {
        const std::unique_ptr<RegistryKeyView> command =
            m_registry.open(keyPath + QLatin1String("\\command"));
        details.command = command->value(QStringLiteral("."));
        details.delegateExecute = command->value(QStringLiteral("DelegateExecute"));
    }
    return details;
}

KeyDetails EntryDetails::describeArchived(const QString& keyPath, const QString& exportFilePath) {
    KeyDetails details;
    details.keyPath = keyPath;
    details.where = where(keyPath);
    details.isHandler = isHandlerPath(keyPath);
    // Starts as NoArchive, so each early return below reports an export file that is missing, too
    // large, unparseable or without the key.
    details.source = KeyDetails::Source::NoArchive;

    QByteArray bytes;
    QString error;
    regfile::KeyTree tree;
    regfile::ParseError parseError;
    if (!regfile::readFileBytes(exportFilePath, &bytes, &error, kMaxExportBytes) ||
        !regfile::loadTree(bytes, &tree, &parseError))
        return details;
    const regfile::Key* key = tree.find(keyPath);
    if (!key)
        return details;
    details.source = KeyDetails::Source::Archive;
    if (details.isHandler) {
        const QString name = lastSection(keyPath);
        details.clsid = MenuScanner::isClsid(name) ? name : textOf(key, QStringLiteral("."));
        details.handlerFile = classFile(details.clsid);
    } else {
        // A verb without a command subkey leaves both texts empty, since textOf accepts a null
        // key.
        const regfile::Key* command = key->subkey(u"command");
        details.command = textOf(command, QStringLiteral("."));
        details.delegateExecute = textOf(command, QStringLiteral("DelegateExecute"));
    }
    return details;
}
