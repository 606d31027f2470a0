#include "context_menu/core/NameFilter.h"

NameFilter::NameFilter(const RuleSet& rules)
    : m_removeRegex(rules.removeRegex), m_nameMappings(rules.nameMappings),
      m_forceKeepKeywords(rules.forceKeepKeywords), m_skipKeywords(rules.skipKeywords),
      m_exactSkipList(rules.exactSkipList) {
    if (!m_removeRegex.isEmpty())
        m_removePattern = QRegularExpression(m_removeRegex);
}

QString NameFilter::cleanName(const QString& rawName) const {
    QString name = rawName;
    // An invalid pattern removes nothing; checking first keeps the regex library from warning on
    // every one of the thousands of names a scan cleans.
    if (!m_removeRegex.isEmpty() && m_removePattern.isValid())
        name.remove(m_removePattern);

    for (const NameMappingRule& rule : m_nameMappings) {
        if (!rule.regex.pattern().isEmpty() && rule.regex.isValid() && rule.regex.match(name).hasMatch())
            return rule.name.isEmpty() ? rawName : rule.name;
    }
    // A name cleaned to nothing would be a row without a name; the raw name at least says what it is.
    return name.isEmpty() ? rawName : name;
}

bool NameFilter::isSystemEntry(const QString& name, const QString& keyName) const {
    Q_UNUSED(keyName);
    if (name.isEmpty())
        return true;
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('{')) ||
        name.startsWith(QLatin1Char('@')))
        return true;
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        return true;

    static const QRegularExpression markers(QStringLiteral("[@#&]"));
    QString copy = name;
    copy.remove(markers);
    copy = copy.trimmed();
    if (copy.isEmpty())
        return true;

    // Keyword lists are written in ASCII; names in other scripts are never hidden by them.
    for (const QChar c : copy) {
        if (c.unicode() > 0x7F)
            return false;
    }

    const QString lower = copy.toLower();
    for (const QString& keyword : m_forceKeepKeywords) {
        if (lower.contains(keyword))
            return false;
    }
    if (m_exactSkipList.contains(lower))
        return true;
    for (const QString& keyword : m_skipKeywords) {
        if (lower.contains(keyword))
            return true;
    }
    return false;
}
