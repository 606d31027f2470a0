#include "context_menu/core/DurableFile.h"

#include "platform/FileSync.h"

#include <QFile>
#include <QSaveFile>

bool writeDurably(const QString& path, const QByteArray& bytes, FileMode mode, QString* error) {
    const QIODevice::OpenMode text = mode == FileMode::Text ? QIODevice::Text : QIODevice::NotOpen;
    QSaveFile out(path);
    // Unbuffered: a write that runs out of room fails here. Buffered, it would only fail in the flush
    // inside commit(), which Qt 6.4 does not count as an error: it then renames the short file over
    // the old one.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered | text)) {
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
