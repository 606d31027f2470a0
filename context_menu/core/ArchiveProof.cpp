#include "context_menu/core/ArchiveProof.h"

#include "platform/RegistryReader.h"
#include "regfile/RegParser.h"
#include "regfile/RegScope.h"

#include <QSet>
#include <QStringDecoder>

namespace {

QString decoded(const QByteArray& bytes) {
    if (bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xfe\xff"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    return QString::fromUtf8(bytes);
}

// Every key at or below keyPath that the registry has, lower-cased; the first one the export lacks
// goes to *missing.
bool registryKeysExported(RegistryReader& registry, const QString& keyPath, const QSet<QString>& exported,
                          QString* missing) {
    if (!exported.contains(keyPath.toLower())) {
        *missing = keyPath;
        return false;
    }
    const QStringList children = registry.open(keyPath)->childGroups();
    for (const QString& child : children) {
        if (!registryKeysExported(registry, keyPath + QLatin1Char('\\') + child, exported, missing))
            return false;
    }
    return true;
}

} // namespace

bool isCompleteExport(const QByteArray& bytes, const QString& keyPath, RegistryReader& registry,
                      QString* why) {
    const regfile::ScopeCheck scope = regfile::checkScope(bytes, keyPath);
    if (!scope.ok) {
        *why = scope.error;
        return false;
    }
    const QString text = decoded(bytes);
    if (!text.endsWith(QLatin1String("\r\n\r\n")) && !text.endsWith(QLatin1String("\n\n"))) {
        *why = QStringLiteral("the export file ends before its last key is complete");
        return false;
    }
    regfile::Document document;
    regfile::ParseError error;
    if (!regfile::readDocument(bytes, &document, &error)) {
        *why = error.toString();
        return false;
    }
    QSet<QString> exported;
    for (const regfile::KeyChange& key : document.keys) {
        QString path = key.path;
        if (path.startsWith(QLatin1String("HKCR\\"), Qt::CaseInsensitive))
            path = QLatin1String("HKEY_CLASSES_ROOT") + path.mid(4);
        exported.insert(path.toLower());
    }
    QString missing;
    if (!registryKeysExported(registry, keyPath, exported, &missing)) {
        *why = QStringLiteral("the export file lacks the key %1").arg(missing);
        return false;
    }
    return true;
}
