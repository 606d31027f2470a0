#include "AppConfig.h"
#include "ContextMenuWidget.h"
#include "Dialogs.h"
#include "RegScope.h"
#include "RuleFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>
#include <functional>

namespace {

const QString kClassesRootPrefix = QStringLiteral("HKEY_CLASSES_ROOT\\");
constexpr qint64 kMaxInfoFileSize = 1048576;

bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// `path` made absolute with symbolic links resolved as far as it exists; a tail that does not
// exist yet is appended as written.
QString resolvedPath(const QString& path) {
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
    const auto within = [](const QString& in, const QString& out) {
        if (in.compare(out, Qt::CaseInsensitive) == 0)
            return true;
        const QString prefix = out.endsWith(QLatin1Char('/')) ? out : out + QLatin1Char('/');
        return in.startsWith(prefix, Qt::CaseInsensitive);
    };
    return within(QDir::cleanPath(QFileInfo(inner).absoluteFilePath()),
                  QDir::cleanPath(QFileInfo(outer).absoluteFilePath())) ||
           within(resolvedPath(inner), resolvedPath(outer));
}

// Line 1 of an info file, read the way the storage-folder scan reads it.
QString readInfoKeyPath(const QFileInfo& info) {
    if (info.size() > kMaxInfoFileSize)
        return QString();
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    return in.readLine(2048).trimmed();
}

// Discards the storage folder that a relocation leaves behind. Only what is provably redundant goes:
// an archive pair X.txt + X.reg is removed when the info file names a key under HKEY_CLASSES_ROOT,
// X is the base name the program gives that key, the export file parses and touches nothing but
// that key and its subkeys, and the key is in the registry (listed active by the last scan), so the
// export is not the only copy of a deleted key. Everything else stays, and so does the folder
// unless it is empty afterwards.
// Nothing at all is touched when the folder is the new storage folder or contains it.
void disposeOfStorageFolder(const QString& oldFolder, const QString& newFolder,
                            const std::function<bool(const QString&, const QString&)>& isBaseNameOf,
                            const QSet<QString>& activeKeys) {
    if (!QFileInfo(oldFolder).isDir())
        return;
    if (isSameOrInside(newFolder, oldFolder)) {
        qDebug() << "Previous storage folder kept, it holds the new one:" << oldFolder;
        return;
    }

    const QDir dir(oldFolder);
    const QFileInfoList infoFiles =
        dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : infoFiles) {
        const QString base = info.completeBaseName();
        const QFileInfo exportFile(dir.filePath(base + QStringLiteral(".reg")));
        const QString keyPath = readInfoKeyPath(info);
        const bool own = !info.isSymLink() && info.suffix() == QLatin1String("txt") &&
                         keyPath.startsWith(kClassesRootPrefix) && isBaseNameOf(base, keyPath) &&
                         exportFile.isFile() && !exportFile.isSymLink() &&
                         regfile::checkFileScope(exportFile.filePath(), keyPath).ok;
        if (!own || !activeKeys.contains(keyPath.toLower()))
            continue;
        if (QFile::remove(info.filePath()) && QFile::remove(exportFile.filePath()))
            qDebug() << "Removed archive pair from previous storage folder:" << base;
    }

    const QStringList left =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : left)
        qDebug() << "Kept in previous storage folder:" << name;
    if (left.isEmpty() && QDir().rmdir(oldFolder))
        qDebug() << "Removed previous storage folder:" << oldFolder;
    else
        qDebug() << "Previous storage folder kept:" << oldFolder;
}

} // namespace

void ContextMenuWidget::onSelectFolderClicked() {
    if (!m_disabledItems.isEmpty()) {
        Dialogs::warning(
            this, QStringLiteral("Action Required"),
            QStringLiteral("You have disabled items in the current storage folder.\n\nPlease click "
                           "'Restore All' to move these items back to the Registry before changing "
                           "the folder location."));
        return;
    }

    QString chosen;
    bool sameAsCurrent = false;
    for (;;) {
        chosen = Dialogs::getExistingDirectory(
            this, QStringLiteral("Select New Storage Folder (Must be Empty)"), m_disabledFolderPath,
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        if (chosen.isEmpty())
            return;
        sameAsCurrent = sameFolder(m_disabledFolderPath, chosen);
        if (sameAsCurrent && QFileInfo(m_disabledFolderPath).isDir() && m_isFolderValid) {
            Dialogs::information(this, QStringLiteral("No Change"),
                                 QStringLiteral("The new folder is the same as the original one.\nNo changes "
                                                "will be made."));
            return;
        }
        const QStringList entries =
            QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.isEmpty())
            break;
        Dialogs::warning(
            this, QStringLiteral("Invalid Selection"),
            QStringLiteral("The selected folder is NOT empty.\n\nPlease select an empty folder."));
    }

    const QString newFolder = QDir::cleanPath(chosen);
    const RuleFileWrite recorded = updateRuleFile(
        AppConfig::getRuleJsonPath(),
        [&newFolder](QJsonObject& root) {
            QJsonObject config = root.value(QStringLiteral("config")).toObject();
            config.insert(QStringLiteral("disabled_folder"), newFolder);
            root.insert(QStringLiteral("config"), config);
        },
        true);
    if (recorded == RuleFileWrite::WriteFailed)
        qWarning() << "Failed to write to rule.json";

    // The next start looks for the folder that rule.json names; while that is still the previous
    // one, it must not disappear.
    if (!sameAsCurrent && recorded == RuleFileWrite::Written) {
        QSet<QString> activeKeys;
        for (const QStringList& keys : std::as_const(m_activeItems))
            for (const QString& key : keys)
                activeKeys.insert(key.toLower());
        disposeOfStorageFolder(
            m_disabledFolderPath, newFolder,
            [](const QString& base, const QString& keyPath) {
                // A key whose own name is taken gets its pair under "name~N" (N from 2).
                const QString own = sanitizeFileName(keyPath);
                if (base == own)
                    return true;
                bool isNumber = false;
                const int variant = base.mid(own.size() + 1).toInt(&isNumber);
                return isNumber && variant >= 2 && base == own + QLatin1Char('~') + QString::number(variant);
            },
            activeKeys);
    }

    m_disabledFolderPath = newFolder;
    QDir().mkpath(m_disabledFolderPath);
    m_isFolderValid = true;
    m_configDisabledFolder = m_disabledFolderPath;

    updateDescriptionLabel();
    refreshList();

    Dialogs::information(this, QStringLiteral("Success"),
                         QStringLiteral("Storage folder updated successfully."));
}
