#include "context_menu/core/DurableFile.h"

#include "platform/FileSync.h"

#include <QFile>
#include <QSaveFile>

bool writeDurably(const QString& path, const QByteArray& bytes, FileMode mode, QString* error) {
    const QIODevice::OpenMode text = mode == FileMode::Text ? QIODevice::Text : QIODevice::NotOpen;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | text)) {
        *error = out.errorString();
        return false;
    }
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    if (!syncFileToDisk(path)) {
        *error = QStringLiteral("the file could not be flushed to disk");
        return false;
    }
    QFile back(path);
    if (!back.open(QIODevice::ReadOnly | text) || back.readAll() != bytes) {
        *error = QStringLiteral("the file does not read back as written");
        return false;
    }
    return true;
}
