#pragma once

#include "context_menu/core/ItemKeyMap.h"

#include <QString>
#include <QStringList>

class MenuScanner;
class NameFilter;
class RegRunner;

// The storage folder's archive pairs: one export file (base name + ".reg") and one info file
// (base name + ".txt") per disabled registry key. The export file is the only copy of a deleted
// key, so nothing here deletes a key's archive unless its import succeeded, and nothing is imported
// that would change more than the key its info file names.
class ArchiveStore {
public:
    // Other names tried when a key's own base name is taken by another key's archive: name~2 ...
    static constexpr int kMaxBaseNameVariants = 100;

    ArchiveStore(const QString& folder, RegRunner& runner) : m_folder(folder), m_runner(runner) {}

    // The base name of a key's archive pair: the key path with path separators and characters that
    // file names cannot hold replaced or removed.
    static QString sanitizeFileName(const QString& keyPath);
    // Whether `baseName` is a name this program gives keyPath's pair: its own, or a "~N" variant.
    static bool isOwnBaseName(const QString& baseName, const QString& keyPath);

    QString folder() const { return m_folder; }
    QString archiveFilePath(const QString& baseName, const QString& suffix) const;

    // Base name for a new archive of keyPath: its own pair if it has one, else the first free name;
    // empty when every candidate is taken by other keys' archives.
    QString chooseArchiveBaseName(const QString& keyPath) const;
    // Base names of the pairs whose info file names keyPath, sorted.
    QStringList findArchiveBaseNames(const QString& keyPath) const;

    // Adds every info file's entry to `map` (display name -> key paths).
    void scanDisabledFolder(ItemKeyMap& map, const MenuScanner& scanner, const NameFilter& filter) const;
    // Puts archives of entries the filter calls system entries back into the registry.
    void recoverAccidentalDisabledItems(const NameFilter& filter);

    // Exports one key into its pair; true only when both files are complete on disk, so the key may
    // be deleted.
    bool archiveItemToDisabled(const QString& keyPath, const QString& displayName);
    // Imports one export file, but only when everything it touches lies at or under keyPath.
    bool importArchive(const QString& regPath, const QString& keyPath);
    // Imports every archive pair of the given keys; removes the pairs only when all imports succeeded.
    bool restoreArchivedKeys(const QStringList& keyPaths, bool logEachFailure);

private:
    QString m_folder;
    RegRunner& m_runner;
};
