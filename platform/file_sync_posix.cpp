/*
 * Flushes a file to its device on POSIX systems by opening it read-only and calling fsync.
 */
#include "platform/FileSync.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

bool syncFileToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // The descriptor is closed even when fsync failed; success needs both.
    return ::close(fd) == 0 && synced;
}
