/*
 * Accepts every entry while the text is empty; otherwise tests the name, then each key path,
 * stopping at the first hit.
 */
#include "context_menu/core/EntrySearch.h"

bool EntrySearch::matches(const QString& name, const QStringList& keyPaths) const {
    if (m_text.isEmpty() || name.contains(m_text, Qt::CaseInsensitive))
        return true;
    for (const QString& keyPath : keyPaths) {
        if (keyPath.contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
