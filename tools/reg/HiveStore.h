#pragma once

#include "RegTree.h"

#include <QString>

// The sandbox hive on disk, shared by every stand-in process. Readers hold a shared lock and
// writers an exclusive one on a lock file beside the hive, so a read-change-write never loses a
// concurrent update. The hive is replaced by writing a temporary file in the same folder, syncing it
// and renaming it over the old one: a process killed at any moment leaves the old or the new hive.
class HiveStore {
public:
    explicit HiveStore(const QString& hivePath);
    ~HiveStore();
    HiveStore(const HiveStore&) = delete;
    HiveStore& operator=(const HiveStore&) = delete;

    // Takes (or switches to) the lock; blocks until it is granted.
    bool lock(bool exclusive, QString* error);
    void unlock();

    // A hive that does not exist yet reads as an empty registry.
    bool load(regfile::KeyTree* tree, QString* error) const;
    bool save(const regfile::KeyTree& tree, QString* error) const;

private:
    QString m_path;
    int m_lockFd = -1;
};
