/*
 * Decides what a storage-folder relocation may delete from the old folder, and deletes only that.
 * It first refuses when the new folder is the old one or lies inside it, comparing paths both as
 * written and with symbolic links resolved. Each *.txt info file that ArchiveStore::isOwnPair
 * accepts and whose key is still active is then removed together with its .reg. The folder itself
 * goes only if nothing is left in it.
 */
#include "context_menu/core/StorageDisposal.h"

#include "context_menu/core/ArchiveStore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// `path` made absolute with symbolic links resolved as far as it exists; a tail that does not
// exist yet is appended as written.
QString resolvedPath(const QString& path) {
    // Walks up until an existing ancestor is found and collects the missing part as `tail`. With
    // /a existing, "/a/new/sub" gives tail "new/sub" and the result is canonical("/a") +
    // "/new/sub". If even the root does not exist, the plain absolute path is returned.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString tail;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        tail = tail.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + tail;
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
}

// True when `inner` is `outer` itself or lies somewhere below it. Letter case is ignored: on the
// program's home file system two spellings name the same folder.
bool isSameOrInside(const QString& inner, const QString& outer) {
    // The slash added to the prefix keeps "/data/disabled2" from counting as inside
    // "/data/disabled".
    const auto within = [](const QString& in, const QString& out) {
        if (in.compare(out, Qt::CaseInsensitive) == 0)
            return true;
        const QString prefix = out.endsWith(QLatin1Char('/')) ? out : out + QLatin1Char('/');
        return in.startsWith(prefix, Qt::CaseInsensitive);
    };
    // The textual comparison catches folders that do not exist yet. The resolved one catches the
    // same folder reached through a symbolic link.
    return within(QDir::cleanPath(QFileInfo(inner).absoluteFilePath()),
                  QDir::cleanPath(QFileInfo(outer).absoluteFilePath())) ||
           within(resolvedPath(inner), resolvedPath(outer));
}

} // namespace

bool isSameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

void disposeOfStorageFolder(const QString& oldFolder, const QString& newFolder,
                            const QSet<QString>& activeKeys) {
    // A missing old folder, or one that is a file, leaves nothing to dispose of.
    if (!QFileInfo(oldFolder).isDir())
        return;
    if (isSameOrInside(newFolder, oldFolder)) {
        qDebug() << "Previous storage folder kept, it holds the new one:" << oldFolder;
        return;
    }

    const QDir dir(oldFolder);
    const QFileInfoList infoFiles =
        dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : infoFiles) {
        const QString base = file.completeBaseName();
        const QFileInfo exportFile(dir.filePath(base + QStringLiteral(".reg")));
        QString keyPath;
        // keyPath is lower-cased to match activeKeys. A pair whose key is absent from the registry
        // is kept, because its export may be the only copy.
        if (!ArchiveStore::isOwnPair(file, &keyPath) || !activeKeys.contains(keyPath.toLower()))
            continue;
        // The .reg is removed only after the .txt removal succeeded. The log line appears only
        // when both are gone.
        if (QFile::remove(file.filePath()) && QFile::remove(exportFile.filePath()))
            qDebug() << "Removed archive pair from previous storage folder:" << base;
    }

    // Hidden and system entries are listed too, so rmdir is attempted only on a truly empty
    // folder.
    const QStringList left =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : left)
        qDebug() << "Kept in previous storage folder:" << name;
    if (left.isEmpty() && QDir().rmdir(oldFolder))
        qDebug() << "Removed previous storage folder:" << oldFolder;
    else
        qDebug() << "Previous storage folder kept:" << oldFolder;
}
