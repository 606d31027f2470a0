#pragma once

#include "context_menu/core/ItemKeyMap.h"

#include <QString>
#include <QStringList>

// The entries the page lists: those found in the registry (active) and those found as archive
// pairs in the storage folder (disabled). A name in both is active.
class MenuEntries {
public:
    struct Counts {
        int total = 0;
        int active = 0;
        int disabled = 0; // disabled only: an entry that is also active counts as active
    };

    ItemKeyMap& activeItems() { return m_activeItems; }
    const ItemKeyMap& activeItems() const { return m_activeItems; }
    ItemKeyMap& disabledItems() { return m_disabledItems; }
    const ItemKeyMap& disabledItems() const { return m_disabledItems; }

    void clear();
    bool isActive(const QString& name) const { return m_activeItems.contains(name); }
    bool isDisabledOnly(const QString& name) const {
        return !m_activeItems.contains(name) && m_disabledItems.contains(name);
    }
    Counts counts() const;
    // Every listed name once, sorted without regard to letter case.
    QStringList listedNames() const;
    // The number of distinct key paths of the entry in both lists: the "[N]" of its row.
    int keyCount(const QString& name) const;
    // The entry's key paths, each once: its live keys first, then its archived ones.
    QStringList keyPaths(const QString& name) const;

    // An entry switched off: its keys join any the disabled list holds for the name.
    void moveToDisabled(const QString& name);
    // An entry switched back on: its keys join any the active list holds for the name.
    void moveToActive(const QString& name);
    // An entry put back by Restore All: its keys replace any the active list holds for the name.
    void restoreToActive(const QString& name);

private:
    ItemKeyMap m_activeItems;
    ItemKeyMap m_disabledItems;
};
