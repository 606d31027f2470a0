#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class RegistryReader;

// What one registry key of an entry is: where its menu item appears and what it runs.
struct KeyDetails {
    enum class Source {
        Registry, // read from the registry, where the key is
        Archive,  // a switched-off key, read from its export file in the storage folder
        NoArchive // a switched-off key whose export file is missing or unreadable
    };

    QString keyPath;
    QString where;
    bool isHandler = false;
    QString command;         // a verb's `command` subkey, default value
    QString delegateExecute; // a verb's `command` subkey, DelegateExecute
    QString clsid;           // a handler's class identifier
    QString handlerFile;     // the class's InprocServer32 default value
    Source source = Source::Registry;

    // One line for a tooltip: where it appears and what it runs.
    QString summary() const;
    // The key path, then one indented line per fact.
    QString text() const;
};

// Says for a key path found by the scanner where its menu item appears, in words, and what it runs.
// An active key is read through the registry; a switched-off key from its export file, since it is
// no longer in the registry. Where an item appears and which file a handler's class loads are read
// through the registry in both cases: the extension groups and the class registration are not part
// of the entry and stay in place when it is switched off.
class EntryDetails {
public:
    // Extensions named in a "Files of type" text before the rest is cut to "...".
    static constexpr int kMaxExtensionsNamed = 6;
    // Export files larger than this are not read.
    static constexpr qint64 kMaxExportBytes = 16 * 1024 * 1024;

    explicit EntryDetails(RegistryReader& registry) : m_registry(registry) {}

    QString where(const QString& keyPath);
    KeyDetails describe(const QString& keyPath);
    KeyDetails describeArchived(const QString& keyPath, const QString& exportFilePath);

private:
    QString groupText(const QString& group);
    // The extension groups whose default value names progId, in the registry's order.
    QStringList extensionsOf(const QString& progId);
    QString classFile(const QString& clsid);

    RegistryReader& m_registry;
    std::optional<QHash<QString, QStringList>> m_extensionsByProgId; // read once, when first needed
};
