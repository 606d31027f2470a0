/*
 * Builds the text that describes an entry's registry keys and shows it in two places: a read-only
 * details dialog and the hover tooltip of a row. entryDetailsText walks the entry's key paths. It
 * describes keys that are still active from the registry, and describes the others from an
 * archived .reg file in the archive store. The event filter routes the list's events: viewport
 * paints build the rows in the painted area, Escape in the search field clears it, a right-click
 * on a row opens the dialog, and a tooltip event on a row button adds the summary to that row's
 * own tooltip.
 */
#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/EntryDetails.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The tooltip a row was given when it was built, kept apart from the details added to it.
const char* const kRowToolTip = "olvexRowToolTip";

} // namespace

QString ContextMenuWidget::entryDetailsText(const QString& name, bool full) {
    // The helper is made on first use; afterListRebuilt resets it, so the first call after each
    // rescan makes a fresh one.
    if (!m_details)
        m_details = std::make_unique<EntryDetails>(*m_deps.registry);
    const QStringList active = m_entries.activeItems().value(name);
    const ArchiveStore store = archiveStore();
    QStringList parts;
    for (const QString& key : m_entries.keyPaths(name)) {
        KeyDetails details;
        // A key is read from the live registry only when it is among the entry's active keys; any
        // other key counts as archived.
        if (active.contains(key)) {
            details = m_details->describe(key);
        } else {
            // Only the first matching base name is used, and its .reg file is read; with no match,
            // an empty path is passed on.
            const QStringList baseNames = store.findArchiveBaseNames(key);
            details = m_details->describeArchived(
                key, baseNames.isEmpty() ? QString()
                                         : store.archiveFilePath(baseNames.first(), QStringLiteral(".reg")));
        }
        // Two keys give "A\n\nB" in the dialog (full text) but "a\nb" in a tooltip (summaries).
        parts.append(full ? details.text() : details.summary());
    }
    return parts.join(full ? QStringLiteral("\n\n") : QStringLiteral("\n"));
}

void ContextMenuWidget::showEntryDetails(const QString& name) {
    // An empty name, such as the one rowName returns for a row out of range, opens nothing.
    if (name.isEmpty())
        return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("entryDetailsDialog"));
    // Each call makes a new dialog parented to the widget; deleting it on close keeps repeated
    // right-clicks from piling up hidden dialogs.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Entry Details"));
    dialog->resize(720, 380);

    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(name, dialog);
    title->setObjectName(QStringLiteral("entryDetailsName"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #333; border: none;"));
    layout->addWidget(title);

    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("entryDetailsText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(entryDetailsText(name, true));
    text->setStyleSheet(QStringLiteral("font-size: 13px; color: #333; background-color: #f9f9f9; "
                                       "border: 1px solid #e0e0e0;"));
    layout->addWidget(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy Key Paths"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyKeyPathsButton"));
    // The paths are joined once, when the dialog is built, and captured by value, so Copy gives
    // what the dialog shows even if a later rescan changes the entry.
    const QString keyPaths = m_entries.keyPaths(name).join(QLatin1Char('\n'));
    connect(copy, &QPushButton::clicked, dialog,
            [keyPaths] { QGuiApplication::clipboard()->setText(keyPaths); });
    // The Close button emits rejected, which closes the dialog and so deletes it.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    text->setFocus();
    // open() shows the dialog window-modal and returns at once, so the event filter that called
    // this is not blocked.
    dialog->open();
}

bool ContextMenuWidget::eventFilter(QObject* watched, QEvent* event) {
    // Rows are built just before the view first paints them.
    if (event->type() == QEvent::Paint && m_listWidget && watched == m_listWidget->viewport()) {
        // Returning the base result after building lets the paint go ahead with the new buttons in
        // place.
        buildRowsIn(static_cast<QPaintEvent*>(event)->rect());
        return QWidget::eventFilter(watched, event);
    }
    // Escape is consumed only when there is text to clear; on an empty field it passes on as
    // usual.
    if (event->type() == QEvent::KeyPress && watched == m_searchField &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_searchField->text().isEmpty()) {
        m_searchField->clear();
        return true;
    }
    if ((event->type() != QEvent::ToolTip && event->type() != QEvent::ContextMenu) || !m_listWidget)
        return QWidget::eventFilter(watched, event);

    // The row stays -1 when a right-click hits no item or the watched button is not a row button,
    // and the event then passes on.
    int row = -1;
    if (watched == m_listWidget->viewport() && event->type() == QEvent::ContextMenu) {
        if (QListWidgetItem* item = m_listWidget->itemAt(static_cast<QContextMenuEvent*>(event)->pos()))
            row = m_listWidget->row(item);
    } else if (auto* rowButton = qobject_cast<QPushButton*>(watched)) {
        row = int(m_rowButtons.indexOf(QPointer<QPushButton>(rowButton)));
    }
    if (row < 0)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::ContextMenu) {
        // Rows of a read-only page are disabled, but still see this here, so they tell too.
        showEntryDetails(rowName(row));
        return true;
    }
    // The details are read when asked for, not for every row of every scan; a row's own tooltip
    // (read-only mode, storage error) stays first and unchanged.
    auto* button = static_cast<QWidget*>(watched);
    // The row's tooltip is saved on the first hover only; later hovers start again from the saved
    // text, so details are not stacked one on another.
    if (!button->property(kRowToolTip).isValid())
        button->setProperty(kRowToolTip, button->toolTip());
    const QString own = button->property(kRowToolTip).toString();
    const QString details = entryDetailsText(rowName(row), false);
    // For example, a read-only row shows "Restart as Administrator to modify this item.", a blank
    // line, and then the key summaries.
    button->setToolTip(own.isEmpty() ? details : own + QStringLiteral("\n\n") + details);
    return QWidget::eventFilter(watched, event);
}
