#include "context_menu/core/ArchiveStore.h"

#include "context_menu/core/ArchiveProof.h"
#include "context_menu/core/InfoFile.h"
#include "context_menu/core/MenuScanner.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/RegRunner.h"
#include "platform/FileSync.h"
#include "platform/RegistryReader.h"
#include "regfile/RegScope.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QFileInfoList infoFilesIn(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted);
}

// Whether the registry has the key now: its parent lists it.
bool keyExists(RegistryReader& registry, const QString& keyPath) {
    const int cut = keyPath.lastIndexOf(QLatin1Char('\\'));
    return cut > 0 && registry.open(keyPath.left(cut))
                          ->childGroups()
                          .contains(keyPath.mid(cut + 1), Qt::CaseInsensitive);
}

} // namespace

QString ArchiveStore::sanitizeFileName(const QString& keyPath) {
    QString name = keyPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('*'), QLatin1String("STAR"));
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('?'), QLatin1Char('"'), QLatin1Char('<'),
                          QLatin1Char('>'), QLatin1Char('|')})
        name.remove(c);
    return name;
}

bool ArchiveStore::isOwnBaseName(const QString& baseName, const QString& keyPath) {
    const QString own = sanitizeFileName(keyPath);
    if (baseName == own)
        return true;
    bool isNumber = false;
    const int variant = baseName.mid(own.size() + 1).toInt(&isNumber);
    return isNumber && variant >= 2 && variant <= kMaxBaseNameVariants &&
           baseName == own + QLatin1Char('~') + QString::number(variant);
}

bool ArchiveStore::isOwnPair(const QFileInfo& info, QString* keyPath) {
    const QString base = info.completeBaseName();
    const QFileInfo exportFile(info.dir().filePath(base + QStringLiteral(".reg")));
    InfoFile lines;
    if (info.isSymLink() || info.suffix() != QLatin1String("txt") || !InfoFile::readIfSmall(info, &lines) ||
        !lines.keyPath.startsWith(QLatin1String("HKEY_CLASSES_ROOT\\")) ||
        !isOwnBaseName(base, lines.keyPath) || !exportFile.isFile() || exportFile.isSymLink() ||
        !regfile::checkFileScope(exportFile.filePath(), lines.keyPath).ok)
        return false;
    *keyPath = lines.keyPath;
    return true;
}

int ArchiveStore::removePairsOfLiveKeys() {
    int removed = 0;
    for (const QFileInfo& info : infoFilesIn(m_folder)) {
        // The registry is in memory, an export may be large: ask the registry first.
        InfoFile lines;
        if (!InfoFile::readIfSmall(info, &lines) || !keyExists(m_registry, lines.keyPath))
            continue;
        QString keyPath;
        if (!isOwnPair(info, &keyPath))
            continue;
        const QString base = info.completeBaseName();
        if (QFile::remove(archiveFilePath(base, QStringLiteral(".txt"))) &&
            QFile::remove(archiveFilePath(base, QStringLiteral(".reg")))) {
            qDebug() << "Removed archive pair of a key that is in the registry again:" << keyPath;
            ++removed;
        }
    }
    return removed;
}

QString ArchiveStore::archiveFilePath(const QString& baseName, const QString& suffix) const {
    return m_folder + QLatin1Char('/') + baseName + suffix;
}

QString ArchiveStore::chooseArchiveBaseName(const QString& keyPath) const {
    const QString base = sanitizeFileName(keyPath);
    for (int variant = 1; variant <= kMaxBaseNameVariants; ++variant) {
        const QString candidate = variant == 1 ? base : base + QLatin1Char('~') + QString::number(variant);
        const QString infoPath = archiveFilePath(candidate, QStringLiteral(".txt"));
        const bool hasInfo = QFileInfo::exists(infoPath);
        if (!hasInfo && !QFileInfo::exists(archiveFilePath(candidate, QStringLiteral(".reg"))))
            return candidate;
        // The key's own earlier archive is refreshed in place; anything else (another key's pair, or
        // an export whose info file is gone and may be the only copy of some key) is left alone.
        InfoFile info;
        if (hasInfo && InfoFile::read(infoPath, &info) && info.keyPath == keyPath)
            return candidate;
    }
    return QString();
}

QStringList ArchiveStore::findArchiveBaseNames(const QString& keyPath) const {
    return findArchiveBaseNames(QStringList{keyPath}).value(keyPath);
}

QHash<QString, QStringList> ArchiveStore::findArchiveBaseNames(const QStringList& keyPaths) const {
    const QSet<QString> wanted(keyPaths.cbegin(), keyPaths.cend());
    QHash<QString, QStringList> baseNames;
    for (const QFileInfo& file : infoFilesIn(m_folder)) {
        InfoFile info;
        if (InfoFile::readIfSmall(file, &info) && wanted.contains(info.keyPath))
            baseNames[info.keyPath].append(file.completeBaseName());
    }
    for (QStringList& names : baseNames)
        names.sort();
    return baseNames;
}

void ArchiveStore::scanDisabledFolder(ItemKeyMap& map, const MenuScanner& scanner,
                                      const NameFilter& filter) const {
    if (!QDir(m_folder).exists())
        return;
    for (const QFileInfo& file : infoFilesIn(m_folder)) {
        InfoFile info;
        if (!InfoFile::readIfSmall(file, &info) || info.keyPath.isEmpty())
            continue;
        QString rawName = info.name;
        if (rawName.isEmpty()) {
            rawName = info.keyPath.section(QLatin1Char('\\'), -1);
            if (info.keyPath.contains(QLatin1String("shellex"), Qt::CaseInsensitive))
                rawName = scanner.resolveClsidName(rawName);
        }
        map[filter.cleanName(rawName)].append(info.keyPath);
    }
}

void ArchiveStore::recoverAccidentalDisabledItems(const NameFilter& filter) {
    if (!QDir(m_folder).exists())
        return;
    for (const QFileInfo& file : infoFilesIn(m_folder)) {
        const QString infoPath = file.absoluteFilePath();
        const QString regPath = archiveFilePath(file.completeBaseName(), QStringLiteral(".reg"));
        InfoFile info;
        if (!InfoFile::read(infoPath, &info))
            continue;
        if (!filter.isSystemEntry(info.name, QString()))
            continue;
        qDebug() << ">>> [RECOVERING] Found accidental disable:" << info.name;
        if (QFile::exists(regPath) && !importArchive(regPath, info.keyPath))
            continue;
        QFile::remove(infoPath);
        QFile::remove(regPath);
    }
}

bool ArchiveStore::archiveItemToDisabled(const QString& keyPath, const QString& displayName) {
    m_lastError.clear();
    const QString baseName = chooseArchiveBaseName(keyPath);
    if (baseName.isEmpty()) {
        qCritical() << "No free archive name for:" << keyPath;
        m_lastError = QStringLiteral("the storage folder has no free file name for its archive");
        return false;
    }
    if (baseName != sanitizeFileName(keyPath))
        qDebug() << "Archive name taken by another key, archiving" << keyPath << "as" << baseName;
    const QString regPath = archiveFilePath(baseName, QStringLiteral(".reg"));
    const QString infoPath = archiveFilePath(baseName, QStringLiteral(".txt"));
    // Whatever sits at the info path already (this key's own earlier info file, or a stray link) is
    // not this attempt's to remove.
    const QFileInfo infoBefore(infoPath);
    const QString infoToRemove = infoBefore.exists() || infoBefore.isSymLink() ? QString() : infoPath;

    if (!m_runner.runRegCommand(QStringLiteral("export"), keyPath, regPath)) {
        qCritical() << "Registry export failed for:" << keyPath;
        return failArchive(regPath, infoToRemove, m_runner.lastError());
    }
    if (!QFile::exists(regPath)) {
        qCritical() << "Export reported success but file is missing:" << regPath;
        m_lastError = QStringLiteral("the registry tool wrote no export file");
        return false;
    }
    // Only a whole export can ever bring the key back, and only one that passes the import check:
    // never delete a key whose archive is short or would be refused.
    QFile exported(regPath);
    QString why;
    if (!exported.open(QIODevice::ReadOnly))
        return failArchive(regPath, infoToRemove, exported.errorString());
    const QByteArray bytes = exported.readAll();
    exported.close();
    if (!isCompleteExport(bytes, keyPath, m_registry, &why)) {
        qCritical() << "Export is not a restorable archive of" << keyPath << ":" << why;
        return failArchive(regPath, infoToRemove, why);
    }
    if (!syncFileToDisk(regPath))
        return failArchive(regPath, infoToRemove,
                           QStringLiteral("the export file could not be flushed to disk"));

    // The info file is what makes the export findable again; it must read back complete from the
    // disk before the key may be deleted.
    if (!m_writeFile(infoPath, InfoFile::contents(keyPath, displayName), FileMode::Text, &why)) {
        qCritical() << "Failed to create info file, deleting orphan reg file.";
        return failArchive(regPath, infoToRemove, why);
    }
    qDebug() << "Archived to disabled folder:" << infoPath;
    return true;
}

// The base name was free or held this key's own earlier pair (the key is live, so its export is a
// redundant copy that this attempt has overwritten): the export file goes, and the info file when
// this attempt created it.
bool ArchiveStore::failArchive(const QString& regPath, const QString& infoPath, const QString& why) {
    m_lastError = why;
    QFile::remove(regPath);
    if (!infoPath.isEmpty())
        QFile::remove(infoPath);
    return false;
}

bool ArchiveStore::importArchive(const QString& regPath, const QString& keyPath) {
    // The storage folder is outside input and this process may be elevated: a file is imported
    // only when it changes nothing but the key its info file names.
    const regfile::ScopeCheck scope = regfile::checkFileScope(regPath, keyPath);
    if (!scope.ok) {
        qWarning() << "Refusing to import" << regPath << "- it is not an archive of" << keyPath << ":"
                   << scope.error;
        m_lastError = QStringLiteral("%1 is not an archive of that entry (%2)").arg(regPath, scope.error);
        return false;
    }
    if (!m_runner.runRegCommand(QStringLiteral("import"), regPath, QString())) {
        m_lastError = m_runner.lastError();
        return false;
    }
    return true;
}

bool ArchiveStore::restoreArchivedKeys(const QStringList& keyPaths, bool logEachFailure) {
    m_lastError.clear();
    QStringList baseNames;
    QSet<QString> seen;
    bool allImported = true;
    // One read of the folder for all of the entry's keys, not one per key.
    const QHash<QString, QStringList> pairsOfKey = findArchiveBaseNames(keyPaths);
    for (const QString& keyPath : keyPaths) {
        for (const QString& baseName : pairsOfKey.value(keyPath)) {
            if (seen.contains(baseName))
                continue;
            seen.insert(baseName);
            baseNames.append(baseName);
            // A pair whose export file is gone holds nothing to import; only its info file is left.
            const QString regPath = archiveFilePath(baseName, QStringLiteral(".reg"));
            if (QFile::exists(regPath) && !importArchive(regPath, keyPath)) {
                allImported = false;
                if (logEachFailure)
                    qWarning() << "Failed to import:" << regPath;
            }
        }
    }
    if (!allImported)
        return false;
    for (const QString& baseName : baseNames) {
        QFile::remove(archiveFilePath(baseName, QStringLiteral(".reg")));
        QFile::remove(archiveFilePath(baseName, QStringLiteral(".txt")));
    }
    return true;
}
