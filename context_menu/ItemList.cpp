#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/MenuScanner.h"
#include "platform/RegistryReader.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

void ContextMenuWidget::refreshList() {
    // The event loop runs once inside a rescan; a rescan scheduled meanwhile (a second show, the end
    // of Restore All) would otherwise fill the maps and the list a second time underneath this one,
    // which is already reading everything afresh.
    if (!m_listWidget || m_refreshing)
        return;
    m_refreshing = true;
    m_listWidget->setUpdatesEnabled(false);
    QList<QPointer<QWidget>> oldRows;
    for (int row = 0; row < m_listWidget->count(); ++row)
        oldRows.append(m_listWidget->itemWidget(m_listWidget->item(row)));
    m_listWidget->clear();
    // The view would delete the old rows at the next turn of the event loop; with a thousand
    // style-sheeted rows that means two full sets alive through the rescan. A refresh never runs
    // inside a row's own signal (row clicks are queued), so they can go now.
    for (const QPointer<QWidget>& row : oldRows)
        delete row.data();
    m_entries.clear();

    m_statusShowsFailure = false;
    if (m_isFolderValid) {
        m_statusLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: #0078d4; font-weight: bold;"));
        m_statusLabel->setText(m_isAdmin ? QStringLiteral("Scanning Registry... (This may take a moment)")
                                         : QStringLiteral("Scanning Registry (Read-Only)..."));
    } else {
        m_statusLabel->setText(QStringLiteral("Error: Storage folder invalid."));
        m_statusLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: red; font-weight: bold;"));
    }
    QCoreApplication::processEvents();

    const MenuScanner menuScanner = scanner();
    menuScanner.scanActiveRegistry(m_entries.activeItems());
    const QString registryError = m_deps.registry->readError();
    if (m_isFolderValid) {
        archiveStore().scanDisabledFolder(m_entries.disabledItems(), menuScanner, m_filter);
        updateStatusLabel();
        if (!m_isAdmin)
            m_statusLabel->setText(m_statusLabel->text() + QLatin1String(" [READ ONLY]"));
    }
    // An unreadable registry is no empty one: "Total: 0" would tell the user there is nothing to manage.
    if (!registryError.isEmpty())
        showFailure(QStringLiteral("Error: The registry could not be read: %1. Nothing was changed.")
                        .arg(registryError));

    const QStringList names = m_entries.listedNames();

    // Every row is appended before any row gets its button: a visible view re-places all its item
    // widgets on each insertion, which made the rebuild quadratic in the number of rows.
    for (qsizetype i = 0; i < names.size(); ++i)
        new QListWidgetItem(m_listWidget);

    const bool usable = m_isAdmin && m_isFolderValid;
    for (qsizetype row = 0; row < names.size(); ++row) {
        const QString& name = names[row];
        const bool active = m_entries.isActive(name);
        const bool disabled = m_entries.isDisabledOnly(name);

        auto* button = new QPushButton(m_listWidget->viewport());
        button->setCheckable(true);
        button->setCursor(usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        button->setFixedHeight(45);

        auto* rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(15, 0, 15, 0);
        rowLayout->setSpacing(10);
        auto* nameLabel = new QLabel(name);
        // Entry names come from the registry and the storage folder: shown as typed, never as markup.
        nameLabel->setTextFormat(Qt::PlainText);
        nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* countLabel = new QLabel(QStringLiteral("[%1]").arg(m_entries.keyCount(name)));
        countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(nameLabel);
        rowLayout->addStretch();
        rowLayout->addWidget(countLabel);

        updateButtonStyle(button, active, disabled);

        if (!usable) {
            button->setEnabled(false);
            button->setToolTip(
                m_isFolderValid
                    ? QStringLiteral("Restart as Administrator to modify this item.")
                    : QStringLiteral(
                          "Storage path configuration error. Fix path via 'Select Folder' or rule.json."));
        }

        const QPointer<QPushButton> guard(button);
        connect(
            button, &QPushButton::clicked, this, [this, name, guard] { toggleItem(name, guard); },
            Qt::QueuedConnection);

        QListWidgetItem* item = m_listWidget->item(int(row));
        item->setSizeHint(QSize(0, 50));
        m_listWidget->setItemWidget(item, button);
    }
    afterListRebuilt();
    m_listWidget->setUpdatesEnabled(true);
    m_refreshing = false;
}

void ContextMenuWidget::updateButtonStyle(QPushButton* button, bool active, bool disabled) {
    button->setChecked(active);
    QString background = QStringLiteral("#e2e3e5");
    QString text = QStringLiteral("#383d41");
    QString border = QStringLiteral("#d6d8db");
    if (active) {
        background = QStringLiteral("#d4edda");
        text = QStringLiteral("#155724");
        border = QStringLiteral("#c3e6cb");
    } else if (disabled) {
        background = QStringLiteral("#f8d7da");
        text = QStringLiteral("#721c24");
        border = QStringLiteral("#f5c6cb");
    }
    button->setStyleSheet(
        QStringLiteral("QPushButton {  border: 1px solid %3; border-radius: 6px;  margin-bottom: 4px;  "
                       "background-color: %1;}"
                       "QPushButton:disabled {  background-color: %1;  border: 1px solid %3;  opacity: 1.0;}"
                       "QPushButton QLabel { color: %2; background-color: transparent; border: none; "
                       "font-size: 14px; font-weight: 500; }")
            .arg(background, text, border));
}

QPushButton* ContextMenuWidget::findButtonByName(const QString& name) const {
    for (int row = 0; row < m_listWidget->count(); ++row) {
        auto* button = qobject_cast<QPushButton*>(m_listWidget->itemWidget(m_listWidget->item(row)));
        if (!button || !button->layout())
            continue;
        QLabel* firstLabel = nullptr;
        QLayout* layout = button->layout();
        for (int i = 0; i < layout->count() && !firstLabel; ++i)
            firstLabel = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
        if (firstLabel && firstLabel->text() == name)
            return button;
    }
    return nullptr;
}
