/*
 * Resolves where the storage folder is. It uses the configured or default path if that exists,
 * otherwise a folder with the same last name directly in the root folder. That folder is adopted
 * only when it holds archive files alone, and is then written back to rule.json. The returned
 * StorageLocation carries the path, whether it is usable and a problem that the two dialog methods
 * put into words.
 */
#include "context_menu/core/StorageLocator.h"

#include "context_menu/core/RuleFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// A folder adopted by name must look like a storage folder: archive files and nothing else.
bool holdsOnlyArchiveFiles(const QString& folder) {
    // Hidden and system entries count, and any subfolder or any file not ending in .reg or .txt
    // (in any case) rejects the folder. An empty folder passes.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir() || !(name.endsWith(QLatin1String(".reg"), Qt::CaseInsensitive) ||
                               name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)))
            return false;
    }
    return true;
}

} // namespace

QString StorageLocation::dialogTitle() const {
    switch (problem) {
    case Problem::UnexpectedFiles:
        return QStringLiteral("Configuration Error");
    case Problem::Missing:
        return QStringLiteral("Missing Storage Folder");
    case Problem::None:
        break;
    }
    // Problem::None has no dialog, so the title is empty.
    return QString();
}

QString StorageLocation::dialogText() const {
    switch (problem) {
    case Problem::UnexpectedFiles:
        return QStringLiteral("A folder named '%1' was found but contains unexpected files.").arg(folderName);
    case Problem::Missing:
        return QStringLiteral("The disabled items folder could not be found.\nExpected: %1").arg(folderName);
    case Problem::None:
        break;
    }
    // Empty text for Problem::None, matching dialogTitle().
    return QString();
}

QString StorageLocator::defaultFolder(const QString& configuredFolder) const {
    // Only a configured folder is cleaned. The default is always "disabled" in the root folder.
    return !configuredFolder.isEmpty() ? QDir::cleanPath(configuredFolder)
                                       : QDir(m_rootDir).filePath(QStringLiteral("disabled"));
}

StorageLocation StorageLocator::findDisabledFolder(const QString& configuredFolder) const {
    StorageLocation location;
    const QString expected = defaultFolder(configuredFolder);
    location.path = expected;
    if (QDir(expected).exists()) {
        location.valid = true;
        qDebug() << "Disabled folder found at configured path:" << location.path;
        return location;
    }

    qWarning() << "Configured disabled folder not found at:" << expected << ". Attempting auto-discovery...";
    // For a configured "C:/x/moved/disabled" that is missing, folderName is "disabled" and the
    // candidate is "<root>/disabled".
    location.folderName = QFileInfo(expected).fileName();
    const QString candidate = QDir(m_rootDir).filePath(location.folderName);
    if (!QDir(candidate).exists()) {
        // path still holds the expected folder, which the caller can show.
        location.problem = StorageLocation::Problem::Missing;
        return location;
    }
    if (!holdsOnlyArchiveFiles(candidate)) {
        location.problem = StorageLocation::Problem::UnexpectedFiles;
        return location;
    }
    location.path = QDir::cleanPath(candidate);
    location.valid = true;
    qDebug() << "Auto-discovered valid disabled folder at:" << location.path;
    // The adopted path goes into "config"."disabled_folder" so that later starts find it directly.
    // The location is returned valid whatever the write's outcome.
    recordDisabledFolder(m_ruleJsonPath, location.path, LineEnds::LineFeed);
    return location;
}
