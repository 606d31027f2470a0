#pragma once

#include <QString>
#include <QStringList>

// What the search field above the list lets through: entries whose display name or any of whose
// key paths contains the search text, in any letter case. Blanks around the text do not count, so a
// text of blanks alone is no search.
class EntrySearch {
public:
    explicit EntrySearch(const QString& text = QString()) : m_text(text.trimmed()) {}

    bool isActive() const { return !m_text.isEmpty(); }
    bool matches(const QString& name, const QStringList& keyPaths) const;

private:
    QString m_text;
};
