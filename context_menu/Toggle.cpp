#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/EntryToggle.h"

#include <QDebug>
#include <QPushButton>

void ContextMenuWidget::toggleItem(const QString& name, const QPointer<QPushButton>& button) {
    if (!m_isAdmin || !m_isFolderValid)
        return;
    // The click was queued; a refresh in between rebuilt the list, so the row the user clicked is
    // gone and the entry may have changed state since. Acting on it could undo what the new list shows.
    if (!button) {
        qDebug() << "Ignoring a click on a row removed by a refresh:" << name;
        return;
    }

    // Disabling the focused row hands the focus on to the next row, where a second Space would
    // toggle another entry; the row takes it back when it is enabled again.
    const bool hadFocus = button->hasFocus();
    button->setEnabled(false);
    ArchiveStore store = archiveStore();
    EntryToggle toggle(m_entries, store, *m_runner);
    bool changed = false;
    if (m_entries.isActive(name)) {
        changed = toggle.disableEntry(name);
        if (changed)
            updateButtonStyle(button, false, true);
    } else if (m_entries.disabledItems().contains(name)) {
        changed = toggle.enableEntry(name);
        if (changed)
            updateButtonStyle(button, true, false);
    }
    if (changed)
        updateStatusLabel();
    if (!toggle.lastError().isEmpty()) {
        if (changed)
            showFailure(QStringLiteral("\"%1\" was switched off, but not all of its keys: %2. The rest stay "
                                       "in the registry (see debug.log).")
                            .arg(name, toggle.lastError()));
        else if (m_entries.isActive(name))
            showFailure(QStringLiteral("Could not switch off \"%1\": %2. Nothing was changed.")
                            .arg(name, toggle.lastError()));
        else
            showFailure(QStringLiteral("Could not switch on \"%1\": %2. It stays switched off; its archive "
                                       "files were kept.")
                            .arg(name, toggle.lastError()));
    }
    // The click itself flipped the checkable button; when the entry stayed where it was, its
    // checked state must keep telling the truth.
    if (!changed && (m_entries.isActive(name) || m_entries.disabledItems().contains(name)))
        button->setChecked(m_entries.isActive(name));
    button->setEnabled(true);
    if (hadFocus)
        button->setFocus(Qt::OtherFocusReason);
}
