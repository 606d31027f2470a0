#include "ContextMenuWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <algorithm>

void ContextMenuWidget::refreshList() {
    if (!m_listWidget)
        return;
    m_listWidget->setUpdatesEnabled(false);
    m_listWidget->clear();
    m_activeItems.clear();
    m_disabledItems.clear();

    if (m_isFolderValid) {
        m_statusLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: #0078d4; font-weight: bold;"));
        m_statusLabel->setText(m_isAdmin ? QStringLiteral("Scanning Registry... (This may take a moment)")
                                         : QStringLiteral("Scanning Registry (Read-Only)..."));
    } else {
        m_statusLabel->setText(QStringLiteral("Error: Storage folder invalid."));
        m_statusLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: red; font-weight: bold;"));
    }
    QCoreApplication::processEvents();

    scanActiveRegistry();
    if (m_isFolderValid) {
        scanDisabledFolder(m_disabledItems);
        updateStatusLabel();
        if (!m_isAdmin)
            m_statusLabel->setText(m_statusLabel->text() + QLatin1String(" [READ ONLY]"));
    }

    QStringList names = m_activeItems.keys();
    for (auto it = m_disabledItems.cbegin(); it != m_disabledItems.cend(); ++it) {
        if (!m_activeItems.contains(it.key()))
            names.append(it.key());
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });

    const bool usable = m_isAdmin && m_isFolderValid;
    for (const QString& name : names) {
        const bool active = m_activeItems.contains(name);
        const bool disabled = !active && m_disabledItems.contains(name);
        QSet<QString> distinctKeys;
        for (const QString& key : m_activeItems.value(name))
            distinctKeys.insert(key);
        for (const QString& key : m_disabledItems.value(name))
            distinctKeys.insert(key);

        auto* button = new QPushButton();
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
        auto* countLabel = new QLabel(QStringLiteral("[%1]").arg(distinctKeys.size()));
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

        auto* item = new QListWidgetItem(m_listWidget);
        item->setSizeHint(QSize(0, 50));
        m_listWidget->setItemWidget(item, button);
    }
    m_listWidget->setUpdatesEnabled(true);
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
