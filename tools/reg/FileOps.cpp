/*
 * Implements the real system calls behind FileOps and builds AtomicFile on them. Every step of an
 * AtomicFile goes through the FileOps it was given, so a subclass can make any step fail. Calls go
 * open, then any number of write and copy, then commit or discard; the destructor discards. m_fd
 * and m_temporary mark an attempt in progress, m_error keeps the errno of the first failure, and
 * each failure closes the descriptor and unlinks the temporary file, so the target is only ever
 * touched by the rename in commit.
 */
#include "tools/reg/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int FileOps::open(const QByteArray& path, int flags, int mode) {
    int fd;
    do {
        // O_CLOEXEC is added to every open; an open interrupted by a signal is retried.
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

qint64 FileOps::write(int fd, const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        // A write may take only part of the data; the loop continues from where it stopped.
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Zero bytes written for a nonzero request is reported as a full disk instead of looping
        // forever.
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += n;
    }
    return done;
}

qint64 FileOps::copy(int from, qint64 offset, int to, qint64 size) {
    qint64 done = 0;
    // Starts with copy_file_range and falls back for good to pread and write once the kernel
    // refuses this pair of files.
    bool inKernel = true;
    std::vector<char> buffer;
    while (done < size) {
        ssize_t n = -1;
        if (inKernel) {
            // copy_file_range advances this local offset, not the source descriptor's; the null
            // target offset means the bytes land at the target's current position, after earlier
            // writes.
            loff_t in = offset + done;
            n = ::copy_file_range(from, &in, to, nullptr, size_t(size - done), 0);
            // These errors mean no kernel copy for these files; continue retries the same chunk
            // with the buffer, since done has not moved.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            // Chunks are at most 1 MiB: a 3 MiB copy reads three 1 MiB chunks.
            buffer.resize(size_t(std::min<qint64>(size - done, 1 << 20)));
            n = ::pread(from, buffer.data(), buffer.size(), off_t(offset + done));
            // The inner write already loops over partial writes, so a count other than n means it
            // failed with errno set.
            if (n > 0 && write(to, buffer.data(), n) != n)
                return -1;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0) { // the source is shorter than it was
            errno = EIO;
            return -1;
        }
        done += n;
    }
    return done;
}

int FileOps::sync(int fd) {
    return ::fsync(fd);
}

int FileOps::close(int fd) {
    return ::close(fd);
}

int FileOps::rename(const QByteArray& from, const QByteArray& to) {
    return ::rename(from.constData(), to.constData());
}

FileOps& FileOps::system() {
    // One instance shared by the whole process.
    static FileOps ops;
    return ops;
}

const char* windowsErrorText(int error, const char* otherwise) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        // EFBIG, which a file size limit raises, reads as a full disk too.
        return "ERROR: There is not enough space on the disk.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "ERROR: Access is denied.";
    default:
        return otherwise;
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::failed() {
    // Only the first errno is kept; an errno of 0 becomes EIO, so error() is nonzero after any
    // failure.
    if (m_error == 0)
        m_error = errno ? errno : EIO;
    // Always false, so callers can write return failed().
    discard();
    return false;
}

bool AtomicFile::open(const QString& target, const QString& temporary) {
    // Opening again abandons any earlier attempt and its temporary file.
    discard();
    m_error = 0;
    // Like a save over a link, the file the link points to is replaced, not the link (a fixed
    // temporary name belongs beside the target as named).
    const QFileInfo info(target);
    m_target = info.isSymLink() && temporary.isEmpty() ? info.symLinkTarget() : target;
    // A new file gets 0666 less the umask; an existing target's permission bits, setuid and sticky
    // included, are carried over.
    int mode = 0666;
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(m_target).constData(), &st) == 0;
    if (exists)
        mode = int(st.st_mode & 07777);
    if (!temporary.isEmpty()) {
        m_temporary = QFile::encodeName(temporary);
        // A fixed name is truncated rather than opened exclusively, so a file left under it by an
        // earlier run is reused.
        m_fd = m_ops.open(m_temporary, O_WRONLY | O_CREAT | O_TRUNC, mode);
    } else {
        // A random base-36 suffix is tried up to 100 times while the name is taken; any other
        // error stops the loop.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temporary = QFile::encodeName(m_target) + '.' +
                          QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
            m_fd = m_ops.open(m_temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (m_fd < 0) {
        m_error = errno;
        // Cleared so that discard never unlinks a file this call did not create.
        m_temporary.clear();
        return false;
    }
    if (exists)
        ::fchmod(m_fd, mode_t(mode)); // the umask must not narrow an existing file's permissions
    return true;
}

bool AtomicFile::write(const char* data, qint64 size) {
    if (m_fd < 0)
        return false;
    // A size of 0 writes nothing and succeeds.
    if (size > 0 && m_ops.write(m_fd, data, size) != size)
        return failed();
    return true;
}

bool AtomicFile::copy(int from, qint64 offset, qint64 size) {
    if (m_fd < 0)
        return false;
    // A size of 0 copies nothing and succeeds.
    if (size > 0 && m_ops.copy(from, offset, m_fd, size) != size)
        return failed();
    return true;
}

bool AtomicFile::commit() {
    if (m_fd < 0)
        return false;
    // The data is synced before the rename, so the file that appears under the target's name holds
    // it.
    if (m_ops.sync(m_fd) != 0)
        return failed();
    const int fd = m_fd;
    // m_fd is cleared before close, so a failed close is not closed again by failed().
    m_fd = -1;
    if (m_ops.close(fd) != 0)
        return failed();
    if (m_ops.rename(m_temporary, QFile::encodeName(m_target)) != 0)
        return failed();
    // The temporary name no longer exists; clearing it keeps discard from unlinking a later file
    // of that name.
    m_temporary.clear();
    // Makes the rename itself durable; the new file is in place whatever this says.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    // A folder that cannot be opened or synced does not fail the commit.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::discard() {
    // Closes without renaming, so the target stays as it was.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

QString AtomicFile::errorString() const {
    return QString::fromLocal8Bit(std::strerror(m_error));
}
