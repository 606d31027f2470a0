#pragma once

#include <QString>

class ArchiveStore;
class MenuEntries;
class RegRunner;

// Switching one entry off (every key archived, then deleted) and on again (every archive imported,
// then removed), and moving it between the lists when that succeeded.
class EntryToggle {
public:
    EntryToggle(MenuEntries& entries, ArchiveStore& store, RegRunner& runner)
        : m_entries(entries), m_store(store), m_runner(runner) {}

    // True when at least one key was archived and deleted: the whole entry is then disabled.
    // A key whose archive could not be made complete is never deleted.
    bool disableEntry(const QString& name);
    // True when every archive of the entry was imported: its pairs are then gone and it is active.
    bool enableEntry(const QString& name);
    // As enableEntry, for Restore All: each failed import is logged, and the restored keys replace
    // any the active list holds for the name.
    bool restoreEntry(const QString& name);

    // Why the last operation did not (fully) succeed, in words for the user; empty when it did.
    QString lastError() const { return m_lastError; }

private:
    // Imports every archive of a disabled entry; true when all went in (its pairs are then gone).
    bool importArchives(const QString& name, bool logEachFailure);

    QString m_lastError;
    MenuEntries& m_entries;
    ArchiveStore& m_store;
    RegRunner& m_runner;
};
