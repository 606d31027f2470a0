#include "HiveStore.h"

#include "RegParser.h"
#include "RegWriter.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

HiveStore::HiveStore(const QString& hivePath) : m_path(hivePath) {}

HiveStore::~HiveStore() {
    unlock();
}

bool HiveStore::lock(bool exclusive, QString* error) {
    if (m_lockFd < 0) {
        const QByteArray lockPath = QFile::encodeName(m_path + QStringLiteral(".lock"));
        m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_lockFd < 0) {
            *error = QStringLiteral("cannot open the lock file %1: %2")
                         .arg(QFile::decodeName(lockPath), systemError());
            return false;
        }
    }
    int rc;
    do {
        rc = ::flock(m_lockFd, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        *error = QStringLiteral("cannot lock the hive: %1").arg(systemError());
        return false;
    }
    return true;
}

void HiveStore::unlock() {
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // releases the lock
        m_lockFd = -1;
    }
}

bool HiveStore::load(regfile::KeyTree* tree, QString* error) const {
    tree->clear();
    if (!QFileInfo::exists(m_path))
        return true;
    regfile::ParseError parseError;
    if (!regfile::loadTreeFile(m_path, tree, &parseError)) {
        *error = QStringLiteral("the hive %1 does not parse: %2").arg(m_path, parseError.toString());
        return false;
    }
    return true;
}

bool HiveStore::save(const regfile::KeyTree& tree, QString* error) const {
    // One fixed temporary name: only the holder of the exclusive lock writes it, and a leftover from
    // a killed process is simply overwritten.
    const QString temporary = m_path + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot create %1: %2").arg(temporary, file.errorString());
        return false;
    }
    QString writeError;
    bool ok = regfile::writeExport(tree, file, &writeError) && file.flush();
    if (ok && ::fsync(file.handle()) != 0) {
        writeError = systemError();
        ok = false;
    }
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(temporary, writeError.isEmpty() ? file.errorString() : writeError);
        QFile::remove(temporary);
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        *error = QStringLiteral("cannot replace %1: %2").arg(m_path, systemError());
        QFile::remove(temporary);
        return false;
    }
    // Make the rename itself durable.
    syncPath(QFile::encodeName(QFileInfo(m_path).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}
