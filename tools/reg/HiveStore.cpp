/*
 * Manages the hive file and the lock file beside it. lock opens "<hive>.lock" once and flocks it;
 * open opens the hive unbuffered and compares the lock file's content with a stamp built from the
 * hive's fstat to set m_sorted; load parses the whole hive from its path. Both save forms write
 * "<hive>.new" through AtomicFile and end in commit, which empties the lock file before the rename
 * and writes a fresh stamp after it. The stamp is read or written only while the lock file is
 * open, so callers lock before open and save.
 */
#include "tools/reg/HiveStore.h"

#include "regfile/RegParser.h"
#include "regfile/RegWriter.h"

#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Leads every stamp, so lock file content that stampFields did not build never matches.
const QByteArray kStampTag = "olvex sorted hive 1\n";

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray stampFields(const struct stat& st) {
    // Builds the tag, then device, inode, size and the seconds and nanoseconds of mtime and ctime,
    // space-separated and newline-ended; a rename over the hive changes the inode and any rewrite
    // its time stamps, so the text no longer matches.
    return kStampTag + QByteArray::number(qulonglong(st.st_dev)) + ' ' +
           QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(qlonglong(st.st_size)) + ' ' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + ' ' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + ' ' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + '\n';
}

} // namespace

HiveStore::HiveStore(const QString& hivePath, FileOps& ops) : m_path(hivePath), m_ops(ops) {}

HiveStore::~HiveStore() {
    unlock();
}

bool HiveStore::lock(bool exclusive, QString* error) {
    // The descriptor is opened once and kept, so a second call changes the lock held on it instead
    // of taking another.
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
        // Blocks until granted; a wait interrupted by a signal is retried.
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

bool HiveStore::open(QString* error) {
    // Drops the previous handle and sorted flag, so each open reflects the hive as it is now.
    m_file.close();
    m_sorted = false;
    m_file.setFileName(m_path);
    // Unbuffered keeps QFile from reading ahead; the raw handle is also read directly by copies.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // A missing hive succeeds with m_file closed, which load turns into an empty tree.
        if (!QFileInfo::exists(m_path))
            return true;
        *error = QStringLiteral("cannot open %1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    struct stat st {};
    // fstat on the open handle describes the file actually open, even if another one is renamed
    // over its path later.
    if (::fstat(m_file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_file.close();
        *error = QStringLiteral("%1 is not a regular file").arg(m_path);
        return false;
    }
    if (m_lockFd >= 0) {
        // The stamp stampFields builds is well under 256 bytes; a longer file content cannot match
        // anyway.
        char stamp[256];
        const ssize_t n = ::pread(m_lockFd, stamp, sizeof stamp, 0);
        // No lock file, an empty one or a mismatch leaves m_sorted false, which sends callers to
        // the whole-tree path.
        m_sorted = n > 0 && QByteArray(stamp, int(n)) == stampFields(st);
    }
    return true;
}

bool HiveStore::load(regfile::KeyTree* tree, QString* error) {
    tree->clear();
    // A hive that did not exist at open loads as an empty tree.
    if (!m_file.isOpen())
        return true;
    regfile::ParseError parseError;
    if (!regfile::loadTreeFile(m_path, tree, &parseError)) {
        *error = QStringLiteral("the hive %1 does not parse: %2").arg(m_path, parseError.toString());
        return false;
    }
    return true;
}

// Forgets the old stamp before the hive changes: a process killed after the rename must not leave a
// stamp that a same-sized hive could match.
bool HiveStore::save(const regfile::KeyTree& tree, Failure* failure) {
    AtomicFile out(m_ops);
    // A fixed ".new" name is enough since the exclusive lock allows one writer at a time.
    if (!out.open(m_path, m_path + QStringLiteral(".new"))) {
        *failure = {out.error(), QStringLiteral("cannot create %1.new: %2").arg(m_path, out.errorString())};
        return false;
    }
    AtomicFileDevice sink(out);
    QString writeError;
    if (!regfile::writeExport(tree, sink, &writeError)) {
        *failure = {out.error(), QStringLiteral("cannot write %1.new: %2").arg(m_path, out.errorString())};
        return false;
    }
    return commit(out, failure);
}

bool HiveStore::save(const std::vector<Splice>& splices, Failure* failure) {
    AtomicFile out(m_ops);
    if (!out.open(m_path, m_path + QStringLiteral(".new"))) {
        *failure = {out.error(), QStringLiteral("cannot create %1.new: %2").arg(m_path, out.errorString())};
        return false;
    }
    const int from = m_file.handle();
    qint64 at = 0;
    // For a 100-byte hive and one splice [10, 30) with bytes "XY", this copies bytes 0..10, writes
    // "XY", sets at to 30, and the tail copy adds bytes 30..100: 82 bytes in all.
    for (const Splice& splice : splices) {
        // A splice that begins where the last one ended copies zero bytes, which succeeds.
        if (!out.copy(from, at, splice.begin - at) || !out.write(splice.bytes)) {
            *failure = {out.error(),
                        QStringLiteral("cannot write %1.new: %2").arg(m_path, out.errorString())};
            return false;
        }
        at = splice.end;
    }
    if (!out.copy(from, at, m_file.size() - at)) {
        *failure = {out.error(), QStringLiteral("cannot write %1.new: %2").arg(m_path, out.errorString())};
        return false;
    }
    return commit(out, failure);
}

bool HiveStore::commit(AtomicFile& out, Failure* failure) {
    // A failure here returns before the rename, so the hive is untouched.
    if (m_lockFd >= 0 && ::ftruncate(m_lockFd, 0) != 0) {
        *failure = {errno, QStringLiteral("cannot update %1.lock: %2").arg(m_path, systemError())};
        return false;
    }
    if (!out.commit()) {
        *failure = {out.error(), QStringLiteral("cannot replace %1: %2").arg(m_path, out.errorString())};
        return false;
    }
    // The stamp is written only once the new hive is in place.
    rememberSorted();
    return true;
}

// The file's time stamps come from a clock that ticks every few milliseconds: a hive rewritten in
// place within the tick of this rename, at the same size, would match the stamp. Waiting out that
// tick (a few ms at most) makes every later change show.
void HiveStore::rememberSorted() {
    if (m_lockFd < 0)
        return;
    struct stat st {};
    // Stats by path, i.e. the file just renamed in, not the old one still open in m_file.
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return;
    // At most 100 waits of 500 µs, about 50 ms; if the clock never passes the ctime, the lock file
    // stays empty and the next open reads the hive whole.
    for (int i = 0; i < 100; ++i) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec ||
            (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) {
            const QByteArray stamp = stampFields(st);
            if (::pwrite(m_lockFd, stamp.constData(), size_t(stamp.size()), 0) != stamp.size())
                (void)::ftruncate(m_lockFd, 0);
            return;
        }
        QThread::usleep(500);
    }
}
