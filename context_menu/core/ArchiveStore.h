#pragma once

#include "context_menu/core/DurableFile.h"
#include "context_menu/core/ItemKeyMap.h"

#include <QHash>
#include <QString>
#include <QStringList>

class MenuScanner;
class QFileInfo;
class NameFilter;
class RegRunner;
class RegistryReader;

// The storage folder's archive pairs: one export file (base name + ".reg") and one info file
// (base name + ".txt") per disabled registry key. The export file is the only copy of a deleted
// key, so nothing here deletes a key's archive unless its import succeeded, and nothing is imported
// that would change more than the key its info file names.
class ArchiveStore {
public:
    // Other names tried when a key's own base name is taken by another key's archive: name~2 ...
    static constexpr int kMaxBaseNameVariants = 100;

    // registry: the live registry, against which a fresh export is proven complete.
    ArchiveStore(const QString& folder, RegRunner& runner, RegistryReader& registry)
        : m_folder(folder), m_runner(runner), m_registry(registry) {}

    // How info files reach the disk; writeDurably unless a test puts a failing writer in its place.
    void setFileWriter(FileWriter writer) { m_writeFile = std::move(writer); }
    // Why the last archive or restore failed, in words for the user.
    QString lastError() const { return m_lastError; }

    // The base name of a key's archive pair: the key path with path separators and characters that
    // file names cannot hold replaced or removed.
    static QString sanitizeFileName(const QString& keyPath);
    // Whether `baseName` is a name this program gives keyPath's pair: its own, or a "~N" variant.
    static bool isOwnBaseName(const QString& baseName, const QString& keyPath);

    // Whether `info` is the info file of a pair this program wrote: a plain file (no link) beside a
    // plain export file, under the name the program gives the key it names (inside
    // HKEY_CLASSES_ROOT), with an export that parses and touches nothing but that key. Its key path
    // goes to *keyPath.
    static bool isOwnPair(const QFileInfo& info, QString* keyPath);

    QString archiveFilePath(const QString& baseName, const QString& suffix) const;

    // Base name for a new archive of keyPath: its own pair if it has one, else the first free name;
    // empty when every candidate is taken by other keys' archives.
    QString chooseArchiveBaseName(const QString& keyPath) const;
    // Base names of the pairs whose info file names keyPath, sorted.
    QStringList findArchiveBaseNames(const QString& keyPath) const;
    // The same for several keys with one pass over the folder: key path -> its base names, sorted.
    QHash<QString, QStringList> findArchiveBaseNames(const QStringList& keyPaths) const;

    // Adds every info file's entry to `map` (display name -> key paths).
    void scanDisabledFolder(ItemKeyMap& map, const MenuScanner& scanner, const NameFilter& filter) const;
    // Puts archives of entries the filter calls system entries back into the registry.
    void recoverAccidentalDisabledItems(const NameFilter& filter);
    // Removes this program's own pairs whose key is in the registry again (a Restore All that was
    // stopped between an import and the removal of its pair leaves such pairs): they are copies of a
    // live key, not the only copy of a deleted one. Returns how many pairs went.
    int removePairsOfLiveKeys();

    // Exports one key into its pair; true only when both files are proven complete on disk, so the
    // key may be deleted. On false nothing this attempt wrote is left behind; an info file that was
    // there before (the key's own earlier pair) stays.
    bool archiveItemToDisabled(const QString& keyPath, const QString& displayName);
    // Imports one export file, but only when everything it touches lies at or under keyPath.
    bool importArchive(const QString& regPath, const QString& keyPath);
    // Imports every archive pair of the given keys; removes the pairs only when all imports succeeded.
    bool restoreArchivedKeys(const QStringList& keyPaths, bool logEachFailure);

private:
    bool failArchive(const QString& regPath, const QString& infoPath, const QString& why);

    QString m_folder;
    RegRunner& m_runner;
    RegistryReader& m_registry;
    FileWriter m_writeFile = writeDurably;
    QString m_lastError;
};
