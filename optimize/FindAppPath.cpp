/*
 * Finds an installed program: the default path first, then every drive root with each search
 * folder in turn, returning the first file that exists.
 */
#include "optimize/FindAppPath.h"

#include <QDir>
#include <QFileInfo>

QString findAppPath(const QString& defaultPath, const QString& folderName, const QString& exeName) {
    return findAppPath(defaultPath, folderName, exeName, QDir::drives());
}

QString findAppPath(const QString& defaultPath, const QString& folderName, const QString& exeName,
                    const QFileInfoList& driveRoots) {
    const QString nativeDefault = QDir::toNativeSeparators(defaultPath);
    if (QFileInfo::exists(nativeDefault))
        return nativeDefault;

    // The empty entry stands for the drive root itself.
    static const char* const searchFolders[] = {"Program Files", "Program Files (x86)", "Games", "Software",
                                                ""};
    for (const QFileInfo& drive : driveRoots) {
        const QString root = drive.absoluteFilePath();
        for (const char* folder : searchFolders) {
            const QString candidate = QDir::toNativeSeparators(QDir::cleanPath(
                root + QLatin1String(folder) + QLatin1Char('/') + folderName + QLatin1Char('/') + exeName));
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    return QString();
}
