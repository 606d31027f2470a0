#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/MenuScanner.h"
#include "platform/RegistryReader.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <utility>

void ContextMenuWidget::refreshList() {
    // The event loop runs once inside a rescan; a rescan scheduled meanwhile (a second show, the end
    // of Restore All) would otherwise fill the maps and the list a second time underneath this one,
    // which is already reading everything afresh.
    if (!m_listWidget || m_refreshing)
        return;
    m_refreshing = true;
    m_listWidget->setUpdatesEnabled(false);
    const QList<QPointer<QPushButton>> oldRows = std::exchange(m_rowButtons, {});
    m_rowNames.clear();
    m_rowKeyCounts.clear();
    m_rowOfName.clear();
    m_listWidget->clear();
    // The view would delete the old rows at the next turn of the event loop; with a thousand
    // style-sheeted rows that means two full sets alive through the rescan. A refresh never runs
    // inside a row's own signal (row clicks are queued), so they can go now.
    for (const QPointer<QPushButton>& row : oldRows)
        delete row.data();
    m_entries.clear();

    m_statusShowsFailure = false;
    if (m_isFolderValid) {
        m_statusLabel->setStyleSheet(QLatin1String(kStatusStyle));
        m_statusLabel->setText(m_isAdmin ? QStringLiteral("Scanning Registry... (This may take a moment)")
                                         : QStringLiteral("Scanning Registry (Read-Only)..."));
    } else {
        m_statusLabel->setText(QStringLiteral("Error: Storage folder invalid."));
        m_statusLabel->setStyleSheet(QLatin1String(kFailureStyle));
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
    m_rowsUsable = m_isAdmin && m_isFolderValid;
    m_rowsFolderValid = m_isFolderValid;
    m_rowNames = names;
    m_rowKeyCounts.reserve(names.size());
    m_rowOfName.reserve(names.size());
    // Every row is appended before any row gets its button: a visible view re-places all its item
    // widgets on each insertion, which made the rebuild quadratic in the number of rows.
    for (qsizetype row = 0; row < names.size(); ++row) {
        auto* item = new QListWidgetItem(m_listWidget);
        item->setSizeHint(QSize(0, 50));
        m_rowKeyCounts.append(m_entries.keyCount(names[row]));
        m_rowOfName.insert(names[row], int(row));
    }
    m_rowButtons.resize(names.size());

    if (m_listWidget->isVisible()) {
        // Place the rows while painting is still off, then build those in view; the others are
        // built just before they are first painted.
        m_listWidget->doItemsLayout();
        buildRowsIn(m_listWidget->viewport()->rect());
    } else {
        // Nothing is polished or laid out before the list is shown, so building every row is cheap.
        for (int row = 0; row < int(names.size()); ++row)
            rowButton(row);
    }
    afterListRebuilt();
    m_listWidget->setUpdatesEnabled(true);
    m_refreshing = false;
}

QPushButton* ContextMenuWidget::rowButton(int row) {
    if (row < 0 || row >= m_rowButtons.size())
        return nullptr;
    if (m_rowButtons[row])
        return m_rowButtons[row];
    const QString name = m_rowNames[row];

    auto* button = new QPushButton(m_listWidget->viewport());
    button->setCheckable(true);
    // Enter toggles the focused row as Space does.
    button->setAutoDefault(true);
    button->setCursor(m_rowsUsable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    button->setFixedHeight(45);

    // Made with the button as parent: a label made as a window and then moved costs twice.
    auto* nameLabel = new QLabel(name, button);
    // Entry names come from the registry and the storage folder: shown as typed, never as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* countLabel = new QLabel(QStringLiteral("[%1]").arg(m_rowKeyCounts[row]), button);
    countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* rowLayout = new QHBoxLayout(button);
    rowLayout->setContentsMargins(15, 0, 15, 0);
    rowLayout->setSpacing(10);
    rowLayout->addWidget(nameLabel);
    rowLayout->addStretch();
    rowLayout->addWidget(countLabel);

    updateButtonStyle(button, m_entries.isActive(name), m_entries.isDisabledOnly(name));

    if (!m_rowsUsable) {
        button->setEnabled(false);
        button->setToolTip(
            m_rowsFolderValid
                ? QStringLiteral("Restart as Administrator to modify this item.")
                : QStringLiteral(
                      "Storage path configuration error. Fix path via 'Select Folder' or rule.json."));
    }

    const QPointer<QPushButton> guard(button);
    connect(
        button, &QPushButton::clicked, this, [this, name, guard] { toggleItem(name, guard); },
        Qt::QueuedConnection);

    // Tab follows the rows' order, whatever order they were built in: a new button joins the focus
    // chain at its end, so it moves in front of the next row already built.
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    for (int r = row - 1; r >= 0 && !before; --r)
        before = m_rowButtons[r];
    for (int r = row + 1; r < m_rowButtons.size() && !after; ++r)
        after = m_rowButtons[r];
    if (after) {
        QWidget* previous = before;
        for (QWidget* w = after->previousInFocusChain(); !previous && w != after;
             w = w->previousInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                previous = w;
        if (previous)
            QWidget::setTabOrder(previous, button);
    }

    m_rowButtons[row] = button;
    m_listWidget->setItemWidget(m_listWidget->item(row), button);
    button->installEventFilter(this); // its details on hover and on a right-click
    return button;
}

void ContextMenuWidget::buildRowsIn(const QRect& viewportRect) {
    if (m_rowButtons.isEmpty())
        return;
    const QRect area = viewportRect & m_listWidget->viewport()->rect();
    int y = area.top();
    while (y <= area.bottom()) {
        const QModelIndex index = m_listWidget->indexAt(QPoint(area.left(), y));
        if (!index.isValid()) {
            y += 10;
            continue;
        }
        rowButton(index.row());
        y = std::max(y + 1, m_listWidget->visualRect(index).bottom() + 1);
    }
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

    // A screen reader reads the row as one control: the entry, its state and its number of keys.
    const QLayout* layout = button->layout();
    if (!layout || layout->count() < 2)
        return;
    const auto* nameLabel = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    const auto* countLabel = qobject_cast<QLabel*>(layout->itemAt(layout->count() - 1)->widget());
    if (!nameLabel || !countLabel)
        return;
    const QString count = countLabel->text(); // "[N]"
    const int keys = QStringView(count).mid(1, count.size() - 2).toInt();
    const QString state = active ? QStringLiteral("active")
                                 : (disabled ? QStringLiteral("disabled") : QStringLiteral("unknown state"));
    button->setAccessibleName(QStringLiteral("%1, %2, %3 %4")
                                  .arg(nameLabel->text(), state, QString::number(keys),
                                       keys == 1 ? QStringLiteral("key") : QStringLiteral("keys")));
}

QPushButton* ContextMenuWidget::findButtonByName(const QString& name) const {
    const auto row = m_rowOfName.constFind(name);
    if (row == m_rowOfName.cend())
        return nullptr;
    // A row not yet in view has no button yet; asked for, it gets one. What the list shows is the same.
    return const_cast<ContextMenuWidget*>(this)->rowButton(*row);
}
