/*
 * Loads the rule file into the widget's settings: the configured storage folder, a name-removal
 * regex, regex-to-name mappings and three keyword lists. When the file is missing, cannot be
 * opened or does not parse, a warning is logged and every member keeps its earlier value. An
 * absent section or key reads as an empty object, array or string, so the matching setting comes
 * out empty.
 */
#include "AppConfig.h"
#include "ContextMenuWidget.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

void ContextMenuWidget::loadRules() {
    const QString path = AppConfig::getRuleJsonPath();
    if (!QFile::exists(path)) {
        qWarning() << "rule.json not found! Using empty rules.";
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open rule.json:" << path;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isNull()) {
        qWarning() << "Failed to parse rule.json";
        return;
    }
    // A top-level array parses without error, but object() then returns an empty object, so every
    // section below reads as empty.
    const QJsonObject root = doc.object();

    // Only a present "config" section overwrites the folder; one without "disabled_folder" sets it
    // to an empty string.
    if (root.contains(QLatin1String("config")))
        m_configDisabledFolder =
            root.value(QLatin1String("config")).toObject().value(QLatin1String("disabled_folder")).toString();

    const QJsonObject cleaning = root.value(QLatin1String("name_cleaning")).toObject();
    m_removeRegex = cleaning.value(QLatin1String("remove_regex")).toString();
    // An empty regex leaves m_removePattern as it was.
    if (!m_removeRegex.isEmpty())
        m_removePattern = QRegularExpression(m_removeRegex);

    const QJsonArray mappings = cleaning.value(QLatin1String("mappings")).toArray();
    for (const QJsonValue& element : mappings) {
        const QJsonObject mapping = element.toObject();
        // Mappings are matched case-insensitively and appended to whatever the list already holds;
        // an element without "regex" or "name" gives empty strings.
        m_nameMappings.append({QRegularExpression(mapping.value(QLatin1String("regex")).toString(),
                                                  QRegularExpression::CaseInsensitiveOption),
                               mapping.value(QLatin1String("name")).toString()});
    }

    // Every element counts, even one that is not a string: it becomes an empty keyword.
    const auto toStringList = [](const QJsonValue& value) {
        QStringList list;
        for (const QJsonValue& element : value.toArray())
            list.append(element.toString());
        return list;
    };
    const QJsonObject filtering = root.value(QLatin1String("filtering")).toObject();
    m_forceKeepKeywords = toStringList(filtering.value(QLatin1String("force_keep_keywords")));
    m_skipKeywords = toStringList(filtering.value(QLatin1String("skip_keywords")));
    m_exactSkipList = toStringList(filtering.value(QLatin1String("exact_skip_list")));

    qDebug() << "Rules loaded successfully from:" << path;
}
