#include "ContextMenuWidget.h"

#include <QDebug>
#include <QFile>
#include <QPushButton>
#include <QSaveFile>

bool ContextMenuWidget::archiveItemToDisabled(const QString& keyPath, const QString& displayName) {
    const QString baseName = chooseArchiveBaseName(keyPath);
    if (baseName.isEmpty()) {
        qCritical() << "No free archive name for:" << keyPath;
        return false;
    }
    if (baseName != sanitizeFileName(keyPath))
        qDebug() << "Archive name taken by another key, archiving" << keyPath << "as" << baseName;
    const QString regPath = archiveFilePath(baseName, QStringLiteral(".reg"));
    const QString infoPath = archiveFilePath(baseName, QStringLiteral(".txt"));

    if (!runRegCommand(QStringLiteral("export"), keyPath, regPath)) {
        qCritical() << "Registry export failed for:" << keyPath;
        return false;
    }
    if (!QFile::exists(regPath)) {
        qCritical() << "Export reported success but file is missing:" << regPath;
        return false;
    }

    // The info file is what makes the export findable again; it must be complete on disk before the
    // key may be deleted, so it is committed atomically and every step is checked.
    QSaveFile info(infoPath);
    const QByteArray contents = (keyPath + QLatin1Char('\n') + displayName).toUtf8();
    if (!info.open(QIODevice::WriteOnly | QIODevice::Text) || info.write(contents) != contents.size() ||
        !info.commit()) {
        qCritical() << "Failed to create info file, deleting orphan reg file.";
        QFile::remove(regPath);
        return false;
    }
    qDebug() << "Archived to disabled folder:" << infoPath;
    return true;
}

void ContextMenuWidget::toggleItem(const QString& name, const QPointer<QPushButton>& button) {
    if (!m_isAdmin || !m_isFolderValid)
        return;
    // The click was queued; a refresh in between rebuilt the list, so the row the user clicked is
    // gone and the entry may have changed state since. Acting on it could undo what the new list shows.
    if (!button) {
        qDebug() << "Ignoring a click on a row removed by a refresh:" << name;
        return;
    }

    button->setEnabled(false);
    bool changed = false;
    if (m_activeItems.contains(name)) {
        const QStringList keys = m_activeItems.value(name);
        bool anyDisabled = false;
        for (const QString& key : keys) {
            if (!archiveItemToDisabled(key, name)) {
                qWarning() << "Skipping delete because backup failed for:" << key;
                continue;
            }
            if (runRegCommand(QStringLiteral("delete"), key, QString()))
                anyDisabled = true;
            else
                qWarning() << "Failed to delete registry key:" << key;
        }
        if (anyDisabled) {
            if (m_disabledItems.contains(name))
                m_disabledItems[name].append(keys);
            else
                m_disabledItems.insert(name, keys);
            m_activeItems.remove(name);
            changed = true;
            updateButtonStyle(button, false, true);
            updateStatusLabel();
        }
    } else if (m_disabledItems.contains(name)) {
        const QStringList keys = m_disabledItems.value(name);
        if (restoreArchivedKeys(keys, false)) {
            if (m_activeItems.contains(name))
                m_activeItems[name].append(keys);
            else
                m_activeItems.insert(name, keys);
            m_disabledItems.remove(name);
            changed = true;
            updateButtonStyle(button, true, false);
            updateStatusLabel();
        }
    }
    // The click itself flipped the checkable button; when the entry stayed where it was, its
    // checked state must keep telling the truth.
    if (!changed && (m_activeItems.contains(name) || m_disabledItems.contains(name)))
        button->setChecked(m_activeItems.contains(name));
    button->setEnabled(true);
}
