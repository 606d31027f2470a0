/*
 * Reads and builds the two-line info file of an archive pair.
 */
#include "context_menu/core/InfoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

bool InfoFile::read(const QString& path, InfoFile* info) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    // A file with only one line leaves name empty, as the second readLine returns nothing.
    info->keyPath = in.readLine(kMaxLineLength).trimmed();
    info->name = in.readLine(kMaxLineLength).trimmed();
    return true;
}

bool InfoFile::readIfSmall(const QFileInfo& file, InfoFile* info) {
    // The size is checked first, so an oversized file is never opened.
    return file.size() <= kMaxSize && read(file.filePath(), info);
}

QByteArray InfoFile::contents(const QString& keyPath, const QString& displayName) {
    return (keyPath + QLatin1Char('\n') + displayName).toUtf8();
}
