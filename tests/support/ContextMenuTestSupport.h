#pragma once

#include "ContextMenuWidget.h"
#include "RegistryReader.h"

#include <QHash>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QListWidget;
class QTimer;

// The tests' door into the page's internals (the page declares this class its friend).
class ContextMenuTestAccess {
public:
    static ItemKeyMap& active(ContextMenuWidget& w) { return w.m_activeItems; }
    static ItemKeyMap& disabled(ContextMenuWidget& w) { return w.m_disabledItems; }
    static QString& folder(ContextMenuWidget& w) { return w.m_disabledFolderPath; }
    static QString& configFolder(ContextMenuWidget& w) { return w.m_configDisabledFolder; }
    static bool& folderValid(ContextMenuWidget& w) { return w.m_isFolderValid; }
    static bool isAdmin(const ContextMenuWidget& w) { return w.m_isAdmin; }
    static QString removeRegex(const ContextMenuWidget& w) { return w.m_removeRegex; }
    static QList<NameMappingRule>& mappings(ContextMenuWidget& w) { return w.m_nameMappings; }
    static QStringList& forceKeep(ContextMenuWidget& w) { return w.m_forceKeepKeywords; }
    static QStringList& skip(ContextMenuWidget& w) { return w.m_skipKeywords; }
    static QStringList& exactSkip(ContextMenuWidget& w) { return w.m_exactSkipList; }
    static QTimer* restoreTimer(ContextMenuWidget& w) { return w.m_restoreTimer; }
    static QLabel* status(ContextMenuWidget& w) { return w.m_statusLabel; }
    static QLabel* description(ContextMenuWidget& w) { return w.m_descriptionLabel; }
    static QListWidget* list(ContextMenuWidget& w) { return w.m_listWidget; }
    static QPushButton* selectFolderButton(ContextMenuWidget& w) { return w.m_selectFolderButton; }
    static QPushButton* restoreAllButton(ContextMenuWidget& w) { return w.m_restoreAllButton; }
    static QPushButton* blockListButton(ContextMenuWidget& w) { return w.m_blockListButton; }

    static void setRemoveRegex(ContextMenuWidget& w, const QString& pattern) {
        w.m_removeRegex = pattern;
        w.m_removePattern = QRegularExpression(pattern);
    }
    static QString cleanName(const ContextMenuWidget& w, const QString& raw) { return w.cleanName(raw); }
    static bool isSystemEntry(const ContextMenuWidget& w, const QString& name) {
        return w.isSystemEntry(name, {});
    }
    static void scanActiveRegistry(ContextMenuWidget& w) { w.scanActiveRegistry(); }
    static QString resolveClsidName(const ContextMenuWidget& w, const QString& k) {
        return w.resolveClsidName(k);
    }
    static void refreshList(ContextMenuWidget& w) { w.refreshList(); }
    static void updateButtonStyle(ContextMenuWidget& w, QPushButton* b, bool a, bool d) {
        w.updateButtonStyle(b, a, d);
    }
    static QPushButton* findButtonByName(const ContextMenuWidget& w, const QString& n) {
        return w.findButtonByName(n);
    }
    static void updateStatusLabel(ContextMenuWidget& w) { w.updateStatusLabel(); }
    static bool runRegCommand(ContextMenuWidget& w, const QString& op, const QString& a, const QString& b) {
        return w.runRegCommand(op, a, b);
    }
    static QString sanitizeFileName(const QString& keyPath) {
        return ContextMenuWidget::sanitizeFileName(keyPath);
    }
    static void findDisabledFolder(ContextMenuWidget& w) { w.findDisabledFolder(); }
    static void scanDisabledFolder(ContextMenuWidget& w, ItemKeyMap& map) { w.scanDisabledFolder(map); }
    static void recover(ContextMenuWidget& w) { w.recoverAccidentalDisabledItems(); }
    static bool archive(ContextMenuWidget& w, const QString& key, const QString& name) {
        return w.archiveItemToDisabled(key, name);
    }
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

// A registry held in memory: case-insensitive, case-preserving names, subkeys in insertion order.
class MapRegistry : public RegistryReader {
public:
    MapRegistry();
    void addKey(const QString& path);
    void setValue(const QString& keyPath, const QString& name, const QString& value); // "." = default
    void removeTree(const QString& path);
    bool hasKey(const QString& path) const;
    std::unique_ptr<RegistryKeyView> open(const QString& keyPath) override;

    struct Key {
        QStringList children;
        QHash<QString, QString> values; // lower-cased name -> value
    };
    QHash<QString, Key> keys; // lower-cased full path -> key
};

// A page over the given registry; regProgram empty = the sandbox's `reg` stand-in.
struct PageOptions {
    bool admin = true;
    QString regProgram;
};
std::unique_ptr<ContextMenuWidget> makePage(const std::shared_ptr<RegistryReader>& registry,
                                            const PageOptions& options = {});
