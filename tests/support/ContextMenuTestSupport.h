#pragma once

#include "MapRegistry.h"
#include "context_menu/ContextMenuWidget.h"
#include "context_menu/core/ArchiveStore.h"

#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

// The widget tests' door into the page (the page declares this class its friend): its state of one
// run and the private slots a test drives. Logic is tested at the classes of context_menu/core.
class ContextMenuTestAccess {
public:
    static ItemKeyMap& active(ContextMenuWidget& w) { return w.m_entries.activeItems(); }
    static ItemKeyMap& disabled(ContextMenuWidget& w) { return w.m_entries.disabledItems(); }
    static QString& folder(ContextMenuWidget& w) { return w.m_disabledFolderPath; }
    static QString& configFolder(ContextMenuWidget& w) { return w.m_configDisabledFolder; }
    static bool& folderValid(ContextMenuWidget& w) { return w.m_isFolderValid; }
    static bool isAdmin(const ContextMenuWidget& w) { return w.m_isAdmin; }
    static QStringList forceKeep(const ContextMenuWidget& w) { return w.m_filter.forceKeepKeywords(); }
    static void setForceKeep(ContextMenuWidget& w, const QStringList& keywords) {
        w.m_filter.setForceKeepKeywords(keywords);
    }
    static QTimer* restoreTimer(ContextMenuWidget& w) { return w.m_restoreTimer; }
    static QLabel* status(ContextMenuWidget& w) { return w.m_statusLabel; }
    static QLabel* description(ContextMenuWidget& w) { return w.m_descriptionLabel; }
    static QListWidget* list(ContextMenuWidget& w) { return w.m_listWidget; }
    static QPushButton* selectFolderButton(ContextMenuWidget& w) { return w.m_selectFolderButton; }
    static QPushButton* restoreAllButton(ContextMenuWidget& w) { return w.m_restoreAllButton; }
    static QPushButton* blockListButton(ContextMenuWidget& w) { return w.m_blockListButton; }

    static void refreshList(ContextMenuWidget& w) { w.refreshList(); }
    static void updateButtonStyle(ContextMenuWidget& w, QPushButton* b, bool a, bool d) {
        w.updateButtonStyle(b, a, d);
    }
    static QPushButton* findButtonByName(const ContextMenuWidget& w, const QString& n) {
        return w.findButtonByName(n);
    }
    static void updateStatusLabel(ContextMenuWidget& w) { w.updateStatusLabel(); }
    static void findDisabledFolder(ContextMenuWidget& w) { w.findDisabledFolder(); }
    static void toggle(ContextMenuWidget& w, const QString& name, QPushButton* button) {
        w.toggleItem(name, button);
    }
    static void restoreAll(ContextMenuWidget& w) { w.onRestoreAllClicked(); }
    static void processRestoreQueue(ContextMenuWidget& w) { w.processRestoreQueue(); }
    static QStringList& restoreQueue(ContextMenuWidget& w) { return w.m_restoreQueue; }
    static void openBlockList(ContextMenuWidget& w) { w.onBlockListClicked(); }
    static void selectFolder(ContextMenuWidget& w) { w.onSelectFolderClicked(); }
    // What a show of the page does before the list is usable: settle the folder, then scan.
    static void settle(ContextMenuWidget& w) {
        w.findDisabledFolder();
        w.updateDescriptionLabel();
        w.refreshList();
    }
};

// A page over the given registry; regProgram empty = the sandbox's `reg` stand-in.
struct PageOptions {
    bool admin = true;
    QString regProgram;
};
std::unique_ptr<ContextMenuWidget> makePage(const std::shared_ptr<RegistryReader>& registry,
                                            const PageOptions& options = {});
