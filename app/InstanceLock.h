#pragma once

#include <QLockFile>
#include <QString>

// One program per root folder. A second one would truncate the first one's debug.log and change the
// same registry keys and files behind its back. The lock is a file in the root folder; a lock left
// behind by a program that died is taken over.
class InstanceLock {
public:
    static constexpr const char* kFileName = "olvex.lock";

    explicit InstanceLock(const QString& rootDir);

    // True when this program may run: it now holds the root folder, or no lock file can be made there
    // at all (a folder the user cannot write to must not keep the program from starting). False when
    // another running program holds the root folder; the user has then been told.
    bool acquire();

private:
    QString m_rootDir;
    QLockFile m_lock;
};
