#include "RuleFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

RuleFileWrite updateRuleFile(const QString& path, const std::function<void(QJsonObject&)>& change,
                             bool textMode) {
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

    QSaveFile out(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (textMode)
        mode |= QIODevice::Text;
    if (!out.open(mode))
        return RuleFileWrite::WriteFailed;
    QByteArray json = doc.toJson(QJsonDocument::Indented);
    // The JSON reader drops a U+FEFF that opens a string; written as an escape it survives the next read.
    json.replace("\xef\xbb\xbf", "\\ufeff");
    if (out.write(json) != json.size() || !out.commit())
        return RuleFileWrite::WriteFailed;
    return RuleFileWrite::Written;
}
