/*
 * Switches an entry by pairing ArchiveStore, which writes and imports export files, with
 * RegRunner, which deletes keys, then updates MenuEntries so the lists match. lastError keeps the
 * first failure reason of the last call.
 */
#include "context_menu/core/EntryToggle.h"

#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/MenuEntries.h"
#include "context_menu/core/RegRunner.h"

#include <QDebug>

bool EntryToggle::disableEntry(const QString& name) {
    m_lastError.clear();
    // A name not in the active list fails with no error text.
    if (!m_entries.activeItems().contains(name))
        return false;
    const QStringList keys = m_entries.activeItems().value(name);
    bool anyDisabled = false;
    for (const QString& key : keys) {
        if (!m_store.archiveItemToDisabled(key, name)) {
            qWarning() << "Skipping delete because backup failed for:" << key;
            // Only the first failure is kept, so later keys cannot overwrite the reason shown.
            if (m_lastError.isEmpty())
                m_lastError = m_store.lastError();
            continue;
        }
        if (m_runner.runRegCommand(QStringLiteral("delete"), key, QString())) {
            anyDisabled = true;
        } else {
            qWarning() << "Failed to delete registry key:" << key;
            if (m_lastError.isEmpty())
                m_lastError = m_runner.lastError();
        }
    }
    // One deleted key is enough to move the name's whole key list.
    if (anyDisabled)
        m_entries.moveToDisabled(name);
    return anyDisabled;
}

bool EntryToggle::enableEntry(const QString& name) {
    if (!importArchives(name, false))
        return false;
    m_entries.moveToActive(name);
    return true;
}

bool EntryToggle::restoreEntry(const QString& name) {
    if (!importArchives(name, true))
        return false;
    m_entries.restoreToActive(name);
    return true;
}

bool EntryToggle::importArchives(const QString& name, bool logEachFailure) {
    m_lastError.clear();
    // A name that is not disabled fails with an empty lastError.
    if (!m_entries.disabledItems().contains(name))
        return false;
    if (!m_store.restoreArchivedKeys(m_entries.disabledItems().value(name), logEachFailure)) {
        m_lastError = m_store.lastError();
        return false;
    }
    return true;
}
