/*
 * Builds a RuleSet from rule.json in one pass. A file that cannot be found, opened or parsed
 * returns the default-constructed rules. Otherwise each section is read on its own, and a missing
 * or wrongly typed section leaves its fields empty. Name mappings are compiled case-insensitively
 * and screened before they are kept.
 */
#include "context_menu/core/RuleSet.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

RuleSet RuleSet::load(const QString& path) {
    RuleSet rules;
    if (!QFile::exists(path)) {
        qWarning() << "rule.json not found! Using empty rules.";
        return rules;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open rule.json:" << path;
        return rules;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // A top-level array is not null here. doc.object() then gives an empty object, so every field
    // stays empty.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isNull()) {
        qWarning() << "Failed to parse rule.json";
        return rules;
    }
    const QJsonObject root = doc.object();

    // A "config" without "disabled_folder" yields an empty string, the same as no "config" at all.
    if (root.contains(QLatin1String("config")))
        rules.configDisabledFolder =
            root.value(QLatin1String("config")).toObject().value(QLatin1String("disabled_folder")).toString();

    const QJsonObject cleaning = root.value(QLatin1String("name_cleaning")).toObject();
    rules.removeRegex = cleaning.value(QLatin1String("remove_regex")).toString();

    const QJsonArray mappings = cleaning.value(QLatin1String("mappings")).toArray();
    for (const QJsonValue& element : mappings) {
        const QJsonObject mapping = element.toObject();
        // Case-insensitive, so a mapping pattern "^open with$" also matches "Open With".
        const NameMappingRule rule{QRegularExpression(mapping.value(QLatin1String("regex")).toString(),
                                                      QRegularExpression::CaseInsensitiveOption),
                                   mapping.value(QLatin1String("name")).toString()};
        // A mapping that matches everything (no pattern) or nothing (a broken one) would merge every
        // entry into one row, where a single click switches them all off.
        if (rule.regex.pattern().isEmpty() || !rule.regex.isValid()) {
            qWarning() << "Ignoring a name mapping without a valid regex:" << rule.name;
            continue;
        }
        // Mappings keep their file order.
        rules.nameMappings.append(rule);
    }

    // Every element counts, even one that is not a string: it becomes an empty keyword.
    const auto toStringList = [](const QJsonValue& value) {
        QStringList list;
        for (const QJsonValue& element : value.toArray())
            list.append(element.toString());
        return list;
    };
    const QJsonObject filtering = root.value(QLatin1String("filtering")).toObject();
    rules.forceKeepKeywords = toStringList(filtering.value(QLatin1String("force_keep_keywords")));
    rules.skipKeywords = toStringList(filtering.value(QLatin1String("skip_keywords")));
    rules.exactSkipList = toStringList(filtering.value(QLatin1String("exact_skip_list")));

    qDebug() << "Rules loaded successfully from:" << path;
    return rules;
}
