#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/EntryDetails.h"
#include "context_menu/core/EntrySearch.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

QLineEdit* ContextMenuWidget::createSearchField() {
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search entries"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setAccessibleName(QStringLiteral("Search entries"));
    // The clear button is a tool button of the field's own; a screen reader should say what it does.
    for (QToolButton* clear : m_searchField->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear search"));
    m_searchField->setToolTip(
        QStringLiteral("Shows the entries whose name or registry key contains the text.\n"
                       "Enter: details of the first entry shown. Escape: clear."));
    m_searchField->setStyleSheet(
        QStringLiteral("QLineEdit { font-size: 14px; color: #333; padding: 6px; "
                       "border: 1px solid #ccc; border-radius: 4px; background: white; }"
                       "QLineEdit:focus { border: 1px solid #0078d4; }"));
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { applySearch(); });
    m_searchField->installEventFilter(this); // Escape clears it

    // The rows of a read-only page cannot take the focus; this way every entry's details are still
    // within reach of the keyboard.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        for (int row = 0; row < m_listWidget->count(); ++row) {
            if (!m_listWidget->isRowHidden(row)) {
                showEntryDetails(rowName(row));
                return;
            }
        }
    });
    return m_searchField;
}

QString ContextMenuWidget::rowName(int row) const {
    // Rows out of view may have no button yet; the names of the last refresh are kept by row.
    return row >= 0 && row < m_rowNames.size() ? m_rowNames.at(row) : QString();
}

void ContextMenuWidget::applySearch() {
    if (!m_listWidget || !m_searchField)
        return;
    const EntrySearch search(m_searchField->text());
    for (int row = 0; row < m_listWidget->count(); ++row) {
        const QString name = rowName(row);
        m_listWidget->setRowHidden(row, !search.matches(name, m_entries.keyPaths(name)));
    }
    updateSearchStatus();
}

void ContextMenuWidget::updateSearchStatus() {
    if (!m_statusLabel || !m_searchField || !m_listWidget)
        return;
    static const QRegularExpression shown(QStringLiteral(" \\| Showing \\d+"));
    QString text = m_statusLabel->text();
    text.remove(shown);
    if (EntrySearch(m_searchField->text()).isActive()) {
        int visible = 0;
        for (int row = 0; row < m_listWidget->count(); ++row)
            visible += m_listWidget->isRowHidden(row) ? 0 : 1;
        text += QStringLiteral(" | Showing %1").arg(visible);
    }
    m_statusLabel->setText(text);
}

void ContextMenuWidget::afterListRebuilt() {
    m_details.reset();
    // The view's paints build rows, its right-clicks show details; each row's button is watched
    // from the moment it is built (rowButton).
    m_listWidget->viewport()->installEventFilter(this);
    applySearch();
}
