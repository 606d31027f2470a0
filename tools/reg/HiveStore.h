#pragma once

#include "regfile/RegTree.h"
#include "tools/reg/FileOps.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

// The sandbox hive on disk, shared by every stand-in process. Readers hold a shared lock and
// writers an exclusive one on a lock file beside the hive, so a read-change-write never loses a
// concurrent update. The hive is replaced by writing a temporary file in the same folder, syncing it
// and renaming it over the old one: a process killed at any moment leaves the old or the new hive.
//
// A hive the stand-in wrote is in the export form with its keys in the registry's order, so one key's
// subtree is one run of bytes (regfile::SectionIndex). The lock file remembers which hive that is
// (device, inode, size, time stamps); while the hive on disk is that one, a call reads only the
// sections it needs and rewrites the hive by copying the unchanged runs around its change. Any
// other hive (seeded, edited by hand, copied in) is read whole and written back sorted.
class HiveStore {
public:
    HiveStore(const QString& hivePath, FileOps& ops);
    ~HiveStore();
    HiveStore(const HiveStore&) = delete;
    HiveStore& operator=(const HiveStore&) = delete;

    // Takes (or switches to) the lock; blocks until it is granted.
    bool lock(bool exclusive, QString* error);
    void unlock();

    // Opens the hive as it is now; later replacements do not change what is read through it.
    // A hive that does not exist yet reads as an empty registry.
    bool open(QString* error);
    // Whether the open hive is one this tool wrote, sorted, and nobody changed since.
    bool isSorted() const { return m_sorted; }
    QFile& file() { return m_file; }

    // The whole hive as a tree, read from its path: under the lock no other stand-in replaces it.
    bool load(regfile::KeyTree* tree, QString* error);

    struct Failure {
        int error = 0; // errno, 0 when the failure is not the disk's
        QString message;
    };
    bool save(const regfile::KeyTree& tree, Failure* failure);
    // A copy of the open hive with each range [begin, end) replaced by its bytes; ranges in order,
    // not overlapping.
    struct Splice {
        qint64 begin = 0;
        qint64 end = 0;
        QByteArray bytes;
    };
    bool save(const std::vector<Splice>& splices, Failure* failure);

private:
    bool commit(AtomicFile& out, Failure* failure);
    void rememberSorted();

    QString m_path;
    FileOps& m_ops;
    int m_lockFd = -1;
    QFile m_file;
    bool m_sorted = false;
};
