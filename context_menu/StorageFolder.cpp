/*
 * Finds the storage folder of disabled entries and works on its archive pairs: a base name plus
 * ".reg" for the registry export and plus ".txt" for the info file, whose first line is the key
 * path and second the display name. findDisabledFolder sets m_disabledFolderPath and
 * m_isFolderValid, which every other method here relies on. Info files are read into a
 * display-name-to-keys map, give new pairs a base name that does not collide with other keys'
 * pairs, and locate the pairs that are imported back and then deleted.
 */
#include "AppConfig.h"
#include "ContextMenuWidget.h"
#include "Dialogs.h"
#include "RuleFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>
#include <QTimer>

namespace {

// scanDisabledFolder and findArchiveBaseNames skip info files above this size; the other readers
// do not check it.
constexpr qint64 kMaxInfoFileSize = 1048576;
// Each of the two info lines is read up to this many characters.
constexpr int kMaxInfoLineLength = 2048;
// Alternative base names tried when a key's own name is taken by another key's archive.
constexpr int kMaxBaseNameVariants = 100;

struct InfoLines {
    QString keyPath;
    QString name;
};

// Fails only when the file cannot be opened; a missing line comes back as an empty string.
bool readInfoFile(const QString& path, InfoLines* lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    lines->keyPath = in.readLine(kMaxInfoLineLength).trimmed();
    lines->name = in.readLine(kMaxInfoLineLength).trimmed();
    return true;
}

QFileInfoList infoFilesIn(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted);
}

} // namespace

// Example: HKEY_CLASSES_ROOT\*\shell\Foo becomes HKEY_CLASSES_ROOT_STAR_shell_Foo.
QString ContextMenuWidget::sanitizeFileName(const QString& keyPath) {
    QString name = keyPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('*'), QLatin1String("STAR"));
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('?'), QLatin1Char('"'), QLatin1Char('<'),
                          QLatin1Char('>'), QLatin1Char('|')})
        name.remove(c);
    return name;
}

// Tries the configured path, or rootDir/disabled when none is set. If that is missing, a folder
// with the same last name under the root dir is accepted only when it holds nothing but .reg and
// .txt files, and its path is written to the rule file. Otherwise the folder stays invalid, and an
// error dialog is posted.
void ContextMenuWidget::findDisabledFolder() {
    m_isFolderValid = false;
    const QString rootDir = AppConfig::getRootDir();
    const QString expected = !m_configDisabledFolder.isEmpty()
                                 ? QDir::cleanPath(m_configDisabledFolder)
                                 : QDir(rootDir).filePath(QStringLiteral("disabled"));
    if (QDir(expected).exists()) {
        m_disabledFolderPath = expected;
        m_isFolderValid = true;
        m_configDisabledFolder = m_disabledFolderPath;
        qDebug() << "Disabled folder found at configured path:" << m_disabledFolderPath;
        return;
    }

    qWarning() << "Configured disabled folder not found at:" << expected << ". Attempting auto-discovery...";
    const QString folderName = QFileInfo(expected).fileName();
    const QString candidate = QDir(rootDir).filePath(folderName);
    // The expected path is kept even when no folder is accepted, so later exists() checks on it
    // fail.
    m_disabledFolderPath = expected;

    QString title;
    QString text;
    if (QDir(candidate).exists()) {
        // An empty folder passes, since the loop finds nothing to reject.
        bool onlyArchives = true;
        const QFileInfoList entries = QDir(candidate).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            if (entry.isDir() || !(name.endsWith(QLatin1String(".reg"), Qt::CaseInsensitive) ||
                                   name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))) {
                onlyArchives = false;
                break;
            }
        }
        if (onlyArchives) {
            m_disabledFolderPath = QDir::cleanPath(candidate);
            m_isFolderValid = true;
            m_configDisabledFolder = m_disabledFolderPath;
            qDebug() << "Auto-discovered valid disabled folder at:" << m_disabledFolderPath;
            const QString folder = m_disabledFolderPath;
            // The write result is not checked; the folder is used for this run either way.
            // textMode false keeps bare line feeds.
            updateRuleFile(
                AppConfig::getRuleJsonPath(),
                [&folder](QJsonObject& root) {
                    QJsonObject config = root.value(QLatin1String("config")).toObject();
                    config.insert(QLatin1String("disabled_folder"), folder);
                    root.insert(QLatin1String("config"), config);
                },
                false);
            return;
        }
        title = QStringLiteral("Configuration Error");
        text = QStringLiteral("A folder named '%1' was found but contains unexpected files.").arg(folderName);
    } else {
        title = QStringLiteral("Missing Storage Folder");
        text = QStringLiteral("The disabled items folder could not be found.\nExpected: %1").arg(folderName);
    }
    // Posted to the event loop, so the dialog opens only after this call has returned; title and
    // text are captured by value.
    QTimer::singleShot(0, this, [this, title, text] { Dialogs::critical(this, title, text); });
}

void ContextMenuWidget::scanDisabledFolder(ItemKeyMap& map) {
    if (!QDir(m_disabledFolderPath).exists())
        return;
    for (const QFileInfo& info : infoFilesIn(m_disabledFolderPath)) {
        InfoLines lines;
        if (info.size() > kMaxInfoFileSize || !readInfoFile(info.filePath(), &lines))
            continue;
        if (lines.keyPath.isEmpty())
            continue;
        QString rawName = lines.name;
        if (rawName.isEmpty()) {
            // With no display name the last path component is used, and for a shellex key that
            // component is passed to resolveClsidName.
            rawName = lines.keyPath.section(QLatin1Char('\\'), -1);
            if (lines.keyPath.contains(QLatin1String("shellex"), Qt::CaseInsensitive))
                rawName = resolveClsidName(rawName);
        }
        // Info files whose names clean to the same string add their keys to one entry.
        map[cleanName(rawName)].append(lines.keyPath);
    }
}

// A pair is removed only after its import succeeds; an info file without an export is removed
// without importing.
void ContextMenuWidget::recoverAccidentalDisabledItems() {
    if (!QDir(m_disabledFolderPath).exists())
        return;
    for (const QFileInfo& info : infoFilesIn(m_disabledFolderPath)) {
        const QString infoPath = info.absoluteFilePath();
        const QString regPath = archiveFilePath(info.completeBaseName(), QStringLiteral(".reg"));
        InfoLines lines;
        if (!readInfoFile(infoPath, &lines))
            continue;
        if (!isSystemEntry(lines.name, QString()))
            continue;
        qDebug() << ">>> [RECOVERING] Found accidental disable:" << lines.name;
        if (QFile::exists(regPath) && !importArchive(regPath, lines.keyPath))
            continue;
        QFile::remove(infoPath);
        QFile::remove(regPath);
    }
}

QString ContextMenuWidget::archiveFilePath(const QString& baseName, const QString& suffix) const {
    return m_disabledFolderPath + QLatin1Char('/') + baseName + suffix;
}

// Tries base, then base~2 up to base~100, and returns empty when every candidate belongs to
// another key or has an export without an info file.
QString ContextMenuWidget::chooseArchiveBaseName(const QString& keyPath) const {
    const QString base = sanitizeFileName(keyPath);
    for (int variant = 1; variant <= kMaxBaseNameVariants; ++variant) {
        const QString candidate = variant == 1 ? base : base + QLatin1Char('~') + QString::number(variant);
        const QString infoPath = archiveFilePath(candidate, QStringLiteral(".txt"));
        const bool hasInfo = QFileInfo::exists(infoPath);
        if (!hasInfo && !QFileInfo::exists(archiveFilePath(candidate, QStringLiteral(".reg"))))
            return candidate;
        // The key's own earlier archive is refreshed in place; anything else (another key's pair, or
        // an export whose info file is gone and may be the only copy of some key) is left alone.
        InfoLines lines;
        if (hasInfo && readInfoFile(infoPath, &lines) && lines.keyPath == keyPath)
            return candidate;
    }
    return QString();
}

QStringList ContextMenuWidget::findArchiveBaseNames(const QString& keyPath) const {
    QStringList baseNames;
    for (const QFileInfo& info : infoFilesIn(m_disabledFolderPath)) {
        InfoLines lines;
        if (info.size() <= kMaxInfoFileSize && readInfoFile(info.filePath(), &lines) &&
            lines.keyPath == keyPath)
            baseNames.append(info.completeBaseName());
    }
    // Sorted, so restoring imports a key's pairs in a fixed order.
    baseNames.sort();
    return baseNames;
}

// The whole file is imported; keyPath is not checked here.
bool ContextMenuWidget::importArchive(const QString& regPath, const QString& keyPath) {
    Q_UNUSED(keyPath);
    return runRegCommand(QStringLiteral("import"), regPath, QString());
}

// A base name shared by several keys is imported once. If any import fails, no pair is deleted,
// not even those that imported.
bool ContextMenuWidget::restoreArchivedKeys(const QStringList& keyPaths, bool logEachFailure) {
    QStringList baseNames;
    QSet<QString> seen;
    bool allImported = true;
    for (const QString& keyPath : keyPaths) {
        for (const QString& baseName : findArchiveBaseNames(keyPath)) {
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
