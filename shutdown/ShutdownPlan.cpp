#include "shutdown/ShutdownPlan.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace shutdownplan {

namespace {
// A real plan is a few dozen bytes; anything much larger is not ours and is not read in whole.
constexpr qint64 kMaxFileSize = 256;
} // namespace

QString pathIn(const QString& rootDir) {
    return rootDir.isEmpty() ? QString() : QDir(rootDir).filePath(QString::fromLatin1(kFileName));
}

std::optional<QDateTime> load(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.read(kMaxFileSize + 1);
    if (content.size() > kMaxFileSize)
        return std::nullopt;
    const QDateTime due = QDateTime::fromString(QString::fromLatin1(content).trimmed(), Qt::ISODateWithMs);
    if (!due.isValid())
        return std::nullopt;
    return due;
}

bool save(const QString& path, const QDateTime& due, QString* error) {
    const QByteArray content = due.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    QSaveFile file(path);
    // Unbuffered: a write that runs out of room fails here, not in commit()'s flush, whose failure
    // Qt 6.4 ignores before renaming the short file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size() ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool clear(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace shutdownplan
