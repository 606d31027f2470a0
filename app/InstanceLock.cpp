#include "app/InstanceLock.h"

#include "platform/Dialogs.h"

#include <QDebug>
#include <QDir>

// Qt's lock file is also held natively (flock, or a file opened without delete sharing on Windows),
// so its stale-lock clean-up can only remove a file that no running program holds: one whose
// program is gone, or that a program died while writing.
InstanceLock::InstanceLock(const QString& rootDir)
    : m_rootDir(rootDir), m_lock(QDir(rootDir).filePath(QString::fromLatin1(kFileName))) {}

bool InstanceLock::acquire() {
    if (m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError) {
        qWarning() << "[InstanceLock] Cannot create the lock file" << m_lock.fileName()
                   << "- a second program on this folder will not be stopped.";
        return true;
    }
    Dialogs::warning(nullptr, QStringLiteral("Olvex Toolkit"),
                     QStringLiteral("Olvex Toolkit is already running from this folder:\n%1")
                         .arg(QDir::toNativeSeparators(m_rootDir)));
    return false;
}
