#pragma once

#include "context_menu/core/NameMappingRule.h"
#include "context_menu/core/RuleSet.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Turns raw menu names into what the list shows: hides system and technical entries, and cleans
// the rest into display names, both driven by the rules of rule.json.
class NameFilter {
public:
    NameFilter() = default;
    explicit NameFilter(const RuleSet& rules);

    // True when the entry must not be listed. keyName (the registry key the name came from) is
    // not consulted: the decision rests on the name alone.
    bool isSystemEntry(const QString& name, const QString& keyName) const;
    // The display name under which a raw name that passed the filter is listed and grouped; never
    // empty for a name that passed (mappings without a pattern are ignored, and a name the rules would
    // clean to nothing keeps its raw form).
    QString cleanName(const QString& rawName) const;

    // The Block List: keywords that keep an entry visible. Edited live by the page.
    const QStringList& forceKeepKeywords() const { return m_forceKeepKeywords; }
    void setForceKeepKeywords(const QStringList& keywords) { m_forceKeepKeywords = keywords; }

private:
    QString m_removeRegex;
    QRegularExpression m_removePattern; // m_removeRegex compiled once
    QList<NameMappingRule> m_nameMappings;
    QStringList m_forceKeepKeywords;
    QStringList m_skipKeywords;
    QStringList m_exactSkipList;
};
