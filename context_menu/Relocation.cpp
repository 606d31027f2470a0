/*
 * Lets the user move the folder that holds disabled entries. It refuses while any entry is
 * disabled. Otherwise it repeats the folder picker until the user cancels, picks the current
 * folder while that folder is valid, or picks an empty folder. The new folder is recorded in
 * rule.json; the old folder is disposed of only if that write succeeded and the folder actually
 * changed. The widget then switches to the new folder, rescans, and reports a rule.json failure.
 */
#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/RuleFileWriter.h"
#include "context_menu/core/StorageDisposal.h"
#include "platform/Dialogs.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

void ContextMenuWidget::onSelectFolderClicked() {
    // Disabled entries live in the current folder, so moving away from it would leave them behind.
    if (!m_entries.disabledItems().isEmpty()) {
        Dialogs::warning(
            this, QStringLiteral("Action Required"),
            QStringLiteral("You have disabled items in the current storage folder.\n\nPlease click "
                           "'Restore All' to move these items back to the Registry before changing "
                           "the folder location."));
        return;
    }

    QString chosen;
    bool sameAsCurrent = false;
    // The loop repeats only when the chosen folder is not empty; cancelling returns with nothing
    // changed.
    for (;;) {
        chosen = Dialogs::getExistingDirectory(
            this, QStringLiteral("Select New Storage Folder (Must be Empty)"), m_disabledFolderPath,
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        if (chosen.isEmpty())
            return;
        sameAsCurrent = isSameFolder(m_disabledFolderPath, chosen);
        // Picking the current folder when it is missing or invalid falls through to the emptiness
        // check, so the same path can be taken up again.
        if (sameAsCurrent && QFileInfo(m_disabledFolderPath).isDir() && m_isFolderValid) {
            Dialogs::information(this, QStringLiteral("No Change"),
                                 QStringLiteral("The new folder is the same as the original one.\nNo changes "
                                                "will be made."));
            return;
        }
        // Hidden and system entries are counted too, so a folder holding only hidden files is
        // still refused.
        const QStringList entries =
            QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.isEmpty())
            break;
        Dialogs::warning(
            this, QStringLiteral("Invalid Selection"),
            QStringLiteral("The selected folder is NOT empty.\n\nPlease select an empty folder."));
    }

    // The path is normalized before it is stored, for example "D:/store/./x/" becomes
    // "D:/store/x".
    const QString newFolder = QDir::cleanPath(chosen);
    const RuleFileWrite recorded =
        recordDisabledFolder(m_deps.paths.ruleJsonPath(), newFolder, LineEnds::Platform);
    // The failure is only logged here; the user is told after the refresh.
    if (recorded == RuleFileWrite::WriteFailed)
        qWarning() << "Failed to write to rule.json";

    // The next start looks for the folder that rule.json names; while that is still the previous
    // one, it must not disappear.
    if (!sameAsCurrent && recorded == RuleFileWrite::Written) {
        // The active key paths are lower-cased before they go to disposeOfStorageFolder.
        QSet<QString> activeKeys;
        for (const QStringList& keys : std::as_const(m_entries.activeItems()))
            for (const QString& key : keys)
                activeKeys.insert(key.toLower());
        disposeOfStorageFolder(m_disabledFolderPath, newFolder, activeKeys);
    }

    // The new folder is taken up even when rule.json was not written, so it is used until the
    // program closes.
    m_disabledFolderPath = newFolder;
    QDir().mkpath(m_disabledFolderPath);
    m_isFolderValid = true;
    m_configDisabledFolder = m_disabledFolderPath;

    updateDescriptionLabel();
    // The rescan resets the status line, so the failure message must come after it, or it would be
    // overwritten at once.
    refreshList();
    if (recorded != RuleFileWrite::Written)
        showFailure(QStringLiteral("The new storage folder was not saved to rule.json: %1. It is used until "
                                   "the program closes.")
                        .arg(describe(recorded)));

    Dialogs::information(this, QStringLiteral("Success"),
                         QStringLiteral("Storage folder updated successfully."));
}
