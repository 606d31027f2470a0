#include "ContextMenuWidget.h"

#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

// Spreads a run over about 1.5 s: one entry per tick, ticks between 10 and 150 ms apart.
int restoreInterval(int entries) {
    if (entries <= 0)
        return 30;
    return std::clamp(1500 / entries, 10, 150);
}

} // namespace

void ContextMenuWidget::onRestoreAllClicked() {
    if (m_disabledItems.isEmpty()) {
        m_statusLabel->setText(QStringLiteral("No disabled items to restore."));
        return;
    }
    qDebug() << "[ACTION] Restore All clicked. Starting queue...";
    m_restoreQueue = m_disabledItems.keys();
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
    if (!m_disabledItems.contains(name))
        return;
    const QStringList keys = m_disabledItems.value(name);
    if (!restoreArchivedKeys(keys, true)) {
        ++m_restoreFailures;
        return;
    }
    m_activeItems.insert(name, keys);
    m_disabledItems.remove(name);
    if (QPushButton* button = findButtonByName(name)) {
        updateButtonStyle(button, true, false);
        button->repaint();
    }
}
