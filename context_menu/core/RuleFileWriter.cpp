#include "context_menu/core/RuleFileWriter.h"

#include "context_menu/core/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

RuleFileWrite updateRuleFile(const QString& path, const std::function<void(QJsonObject&)>& change,
                             LineEnds lineEnds) {
    if (!QFileInfo::exists(path))
        return RuleFileWrite::Missing;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return RuleFileWrite::Unreadable;
    const QByteArray bytes = in.readAll();
    in.close();
    QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // A top-level array is no rule file; rewriting it as an object would throw its contents away.
    if (doc.isNull() || !doc.isObject())
        return RuleFileWrite::Unparsable;

    QJsonObject root = doc.object();
    change(root);
    doc.setObject(root);

    QByteArray json = doc.toJson(QJsonDocument::Indented);
    // The JSON reader drops a U+FEFF that opens a string; written as an escape it survives the next read.
    json.replace("\xef\xbb\xbf", "\\ufeff");
    // Later starts read the storage folder and the Block List from here: only a file that reads back
    // as written counts as saved.
    QString error;
    if (!writeDurably(path, json, lineEnds == LineEnds::Platform ? FileMode::Text : FileMode::Binary, &error))
        return RuleFileWrite::WriteFailed;
    return RuleFileWrite::Written;
}

RuleFileWrite recordDisabledFolder(const QString& path, const QString& folder, LineEnds lineEnds) {
    return updateRuleFile(
        path,
        [&folder](QJsonObject& root) {
            QJsonObject config = root.value(QLatin1String("config")).toObject();
            config.insert(QLatin1String("disabled_folder"), folder);
            root.insert(QLatin1String("config"), config);
        },
        lineEnds);
}

RuleFileWrite recordForceKeepKeywords(const QString& path, const QStringList& keywords) {
    return updateRuleFile(
        path,
        [&keywords](QJsonObject& root) {
            QJsonObject filtering = root.value(QLatin1String("filtering")).toObject();
            filtering.insert(QLatin1String("force_keep_keywords"), QJsonArray::fromStringList(keywords));
            root.insert(QLatin1String("filtering"), filtering);
        },
        LineEnds::Platform);
}

QString describe(RuleFileWrite result) {
    switch (result) {
    case RuleFileWrite::Written:
        break;
    case RuleFileWrite::Missing:
        return QStringLiteral("rule.json does not exist");
    case RuleFileWrite::Unreadable:
        return QStringLiteral("rule.json cannot be read");
    case RuleFileWrite::Unparsable:
        return QStringLiteral("rule.json is not a valid rule file");
    case RuleFileWrite::WriteFailed:
        return QStringLiteral("rule.json could not be written");
    }
    return QString();
}
