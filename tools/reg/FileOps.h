#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The system calls through which the stand-ins write files. Every call that can fail on a full or
// read-only disk goes through here, so tests can make any of them fail (after N bytes, or the k-th
// call) and prove that no failure passes for success. Each returns -1 and sets errno on failure,
// as the system call does.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int open(const QByteArray& path, int flags, int mode);
    // Writes all of data or fails; a short write counts as a failure.
    virtual qint64 write(int fd, const char* data, qint64 size);
    // Copies size bytes of `from` at `offset` to the end of `to`, in the kernel when it can.
    virtual qint64 copy(int from, qint64 offset, int to, qint64 size);
    virtual int sync(int fd);
    virtual int close(int fd);
    virtual int rename(const QByteArray& from, const QByteArray& to);

    // The real calls.
    static FileOps& system();
};

// The message the system's `reg` prints for a failed file operation: the disk is full, the target
// may not be written, or `otherwise`.
const char* windowsErrorText(int error, const char* otherwise);

// A file that appears under its name complete or not at all: written to a temporary file in the same
// folder, synced and renamed over the target. Anything short of a complete commit removes the
// temporary file and leaves the target as it was.
class AtomicFile {
public:
    explicit AtomicFile(FileOps& ops) : m_ops(ops) {}
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // temporary: a fixed name (for a writer that holds a lock), or empty for a fresh unique one.
    bool open(const QString& target, const QString& temporary = QString());
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool write(const char* data, qint64 size);
    bool copy(int from, qint64 offset, qint64 size);
    bool commit();
    void discard();

    // errno of the first failure.
    int error() const { return m_error; }
    QString errorString() const;
    const QString& target() const { return m_target; }

private:
    bool failed();

    FileOps& m_ops;
    QString m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_error = 0;
};

// An AtomicFile as a write-only QIODevice, so writers that take a device (the .reg writer) go through
// the same checked calls as every other write.
class AtomicFileDevice : public QIODevice {
public:
    explicit AtomicFileDevice(AtomicFile& file) : m_file(file) { QIODevice::open(QIODevice::WriteOnly); }
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override { return m_file.write(data, size) ? size : -1; }

private:
    AtomicFile& m_file;
};
