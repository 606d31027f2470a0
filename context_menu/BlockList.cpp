/*
 * Runs a modal dialog for editing the Block List, the filter's force-keep keywords. Each add or
 * remove changes m_filter at once. When the dialog closes after any edit, the list is written to
 * rule.json and the page rescans, with a red status message when the save did not succeed.
 */
#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/RuleFileWriter.h"
#include "platform/Dialogs.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

void ContextMenuWidget::onBlockListClicked() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("blockListDialog"));
    dialog.setWindowTitle(QStringLiteral("Block List"));
    dialog.resize(400, 500);

    auto* layout = new QVBoxLayout(&dialog);

    auto* info =
        new QLabel(QStringLiteral("The following keywords are strictly monitored and will definitely "
                                  "appear in the scanned registry items.\n\nThese words act as a "
                                  "blacklist and are strictly blocked from being hidden."),
                   &dialog);
    info->setObjectName(QStringLiteral("blockListLabel"));
    info->setWordWrap(true);
    layout->addWidget(info);

    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("blockListKeywords"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list starts as a copy of the filter's keywords, and each handler below updates both the
    // widget and the filter, so the two stay in step.
    list->addItems(m_filter.forceKeepKeywords());
    layout->addWidget(list);

    auto* buttons = new QHBoxLayout;
    auto* addButton = new QPushButton(QStringLiteral("Add New"), &dialog);
    addButton->setObjectName(QStringLiteral("blockListAddButton"));
    auto* removeButton = new QPushButton(QStringLiteral("Remove"), &dialog);
    removeButton->setObjectName(QStringLiteral("blockListRemoveButton"));
    auto* okButton = new QPushButton(QStringLiteral("OK"), &dialog);
    okButton->setObjectName(QStringLiteral("blockListOkButton"));
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    layout->addLayout(buttons);

    // The keywords are edited in place: a change counts even if the dialog is closed by its frame.
    bool modified = false;

    // The handlers capture by reference. They work because exec below runs the whole dialog before
    // dialog, list and modified leave scope.
    connect(addButton, &QPushButton::clicked, &dialog, [&] {
        bool ok = false;
        const QString answer = Dialogs::getText(&dialog, QStringLiteral("Add Blocked Keyword"),
                                                QStringLiteral("New Keyword (e.g. 'chrome'):"),
                                                QLineEdit::Normal, QString(), &ok);
        const QString keyword = answer.trimmed();
        // A cancelled prompt, or an answer that is blank after trimming, adds nothing.
        if (!ok || keyword.isEmpty())
            return;
        QStringList keywords = m_filter.forceKeepKeywords();
        // Duplicates compare case-insensitively: with "Chrome" already listed, "chrome" is
        // refused.
        if (keywords.contains(keyword, Qt::CaseInsensitive)) {
            Dialogs::information(&dialog, QStringLiteral("Duplicate"),
                                 QStringLiteral("This keyword is already in the Block List."));
            return;
        }
        keywords.append(keyword);
        m_filter.setForceKeepKeywords(keywords);
        list->addItem(keyword);
        list->scrollToBottom();
        modified = true;
    });

    connect(removeButton, &QPushButton::clicked, &dialog, [&] {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (selected.isEmpty())
            return;
        // The list allows single selection only, so at most one item is selected.
        QListWidgetItem* item = selected.first();
        const QString keyword = item->text();
        // takeItem removes the row and hands the item back to the caller, hence the delete.
        delete list->takeItem(list->row(item));
        QStringList keywords = m_filter.forceKeepKeywords();
        // removeAll compares case-sensitively on the exact text and drops every copy of it from
        // the filter.
        keywords.removeAll(keyword);
        m_filter.setForceKeepKeywords(keywords);
        modified = true;
    });

    connect(okButton, &QPushButton::clicked, &dialog, &QDialog::accept);

    dialog.exec();

    // Nothing was added or removed, so there is no write and no rescan.
    if (!modified)
        return;

    const QString path = m_deps.paths.ruleJsonPath();
    // This runs after any edit, even when the same keyword was added and then removed, because
    // modified only records that an edit happened.
    const RuleFileWrite result = recordForceKeepKeywords(path, m_filter.forceKeepKeywords());
    switch (result) {
    case RuleFileWrite::Written:
        qDebug() << "Block List persisted to JSON:" << path;
        break;
    case RuleFileWrite::Missing:
        qWarning() << "rule.json not found, changes are only in memory.";
        break;
    case RuleFileWrite::WriteFailed:
        qWarning() << "Failed to write to rule.json";
        break;
    // These two results log nothing here. Like Missing and WriteFailed, they still lead to the
    // failure message below.
    case RuleFileWrite::Unreadable:
    case RuleFileWrite::Unparsable:
        break;
    }

    qDebug() << "Block List modified. Refreshing registry scan...";
    // The rescan runs whether or not the save worked, because the filter in memory has already
    // changed.
    refreshList();
    if (result != RuleFileWrite::Written)
        showFailure(
            QStringLiteral("The Block List was not saved to rule.json: %1. The new list applies until "
                           "the program closes.")
                .arg(describe(result)));
}
