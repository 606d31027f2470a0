/*
 * Holds the active and disabled maps by name. The counting and listing methods merge the two, so a
 * name found in both makes one row.
 */
#include "context_menu/core/MenuEntries.h"

#include <QSet>
#include <algorithm>

void MenuEntries::clear() {
    m_activeItems.clear();
    m_disabledItems.clear();
}

MenuEntries::Counts MenuEntries::counts() const {
    Counts counts;
    // Example: three active names and two disabled, one of them also active, give 3 active, 1
    // disabled and 4 in total.
    counts.active = int(m_activeItems.size());
    counts.disabled = int(m_disabledItems.size());
    for (auto it = m_activeItems.cbegin(); it != m_activeItems.cend(); ++it) {
        if (m_disabledItems.contains(it.key()))
            --counts.disabled;
    }
    counts.total = counts.active + counts.disabled;
    return counts;
}

QStringList MenuEntries::listedNames() const {
    QStringList names = m_activeItems.keys();
    for (auto it = m_disabledItems.cbegin(); it != m_disabledItems.cend(); ++it) {
        if (!m_activeItems.contains(it.key()))
            names.append(it.key());
    }
    // QMap keys come sorted case-sensitively. The stable sort keeps that order for names that
    // differ only in case, with active names before disabled-only ones.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

int MenuEntries::keyCount(const QString& name) const {
    return int(keyPaths(name).size());
}

QStringList MenuEntries::keyPaths(const QString& name) const {
    QStringList keys;
    QSet<QString> seen;
    // A path in both lists appears once, at its place among the active keys.
    for (const QString& key : m_activeItems.value(name) + m_disabledItems.value(name)) {
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    }
    return keys;
}

void MenuEntries::moveToDisabled(const QString& name) {
    // take() removes the name from the active list, so it stays in one list only.
    m_disabledItems[name].append(m_activeItems.take(name));
}

void MenuEntries::moveToActive(const QString& name) {
    m_activeItems[name].append(m_disabledItems.take(name));
}

void MenuEntries::restoreToActive(const QString& name) {
    m_activeItems.insert(name, m_disabledItems.take(name));
}
