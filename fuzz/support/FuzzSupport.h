#pragma once

// Shared set-up of the fuzz targets that drive the context menu's core classes: silent Qt messages
// and a root folder of their own for rule.json and the storage folder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzzsupport {

inline void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// Removed at exit; left behind when a run stops on a failure, for a look at what the input made.
inline const QString& rootFolder() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

inline QString inRoot(const QString& name) {
    return QDir(rootFolder()).filePath(name);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// Every message the code under test logs for a bad input would otherwise flood the run's output.
inline void start() {
    qInstallMessageHandler(silent);
    if (rootFolder().isEmpty())
        std::abort();
}

} // namespace fuzzsupport
