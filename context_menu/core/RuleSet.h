#pragma once

#include "context_menu/core/NameMappingRule.h"

#include <QList>
#include <QString>
#include <QStringList>

// What rule.json says: where the storage folder is, how names are cleaned, which entries are hidden
// or always kept. Read once per run; edits by hand take effect at the next start.
struct RuleSet {
    QString configDisabledFolder;
    QString removeRegex;
    QList<NameMappingRule> nameMappings;
    QStringList forceKeepKeywords;
    QStringList skipKeywords;
    QStringList exactSkipList;

    // Reads the file at `path`. A missing, unreadable or unparsable file gives empty rules; what
    // happened is logged either way.
    static RuleSet load(const QString& path);
};
