#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/EntryToggle.h"
#include "context_menu/core/RestorePacing.h"

#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

void ContextMenuWidget::onRestoreAllClicked() {
    if (m_entries.disabledItems().isEmpty()) {
        m_statusLabel->setText(QStringLiteral("No disabled items to restore."));
        return;
    }
    qDebug() << "[ACTION] Restore All clicked. Starting queue...";
    m_restoreQueue = m_entries.disabledItems().keys();
    m_restoreFailures = 0;

    m_restoreAllButton->setEnabled(false);
    m_selectFolderButton->setEnabled(false);
    m_listWidget->setEnabled(false);

    const int count = m_restoreQueue.size();
    m_statusLabel->setText(QStringLiteral("Restoring %1 items...").arg(count));
    m_restoreTimer->start(restoreInterval(count));
}

void ContextMenuWidget::processRestoreQueue() {
    // A rescan (the Block List dialog stays usable during a run) lets the event loop turn while both
    // maps are empty: a tick taken then would find its entry gone and drop it. The next tick does it.
    if (m_refreshing)
        return;
    if (m_restoreQueue.isEmpty()) {
        m_restoreTimer->stop();
        refreshList();
        // Entries that failed are listed red again by the refresh; the summary must not hide them.
        if (m_restoreFailures == 0)
            m_statusLabel->setText(QStringLiteral("All items restored successfully."));
        else if (m_restoreFailures == 1)
            m_statusLabel->setText(
                QStringLiteral("Restore finished: 1 item could not be restored (see debug.log)."));
        else
            m_statusLabel->setText(
                QStringLiteral("Restore finished: %1 items could not be restored (see debug.log).")
                    .arg(m_restoreFailures));
        m_restoreAllButton->setEnabled(true);
        m_selectFolderButton->setEnabled(true);
        m_listWidget->setEnabled(true);
        qDebug() << "Restore All operation completed.";
        return;
    }

    const QString name = m_restoreQueue.takeFirst();
    if (!m_entries.disabledItems().contains(name))
        return;
    ArchiveStore store = archiveStore();
    if (!EntryToggle(m_entries, store, *m_runner).restoreEntry(name)) {
        ++m_restoreFailures;
        return;
    }
    if (QPushButton* button = findButtonByName(name)) {
        updateButtonStyle(button, true, false);
        button->repaint();
    }
}
