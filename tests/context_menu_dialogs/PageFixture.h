#pragma once

#include "ContextMenuWidget.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

class QLabel;
class QListWidget;

// The page's internals, for the two dialog test suites.
class ContextMenuTestAccess {
public:
    static void openBlockList(ContextMenuWidget& page) { page.onBlockListClicked(); }
    static void selectFolder(ContextMenuWidget& page) { page.onSelectFolderClicked(); }
    // What a show of the page does before the list is usable: settle the folder, then scan.
    static void settle(ContextMenuWidget& page) {
        page.findDisabledFolder();
        page.updateDescriptionLabel();
        page.refreshList();
    }
    static QStringList keywords(const ContextMenuWidget& page) { return page.m_forceKeepKeywords; }
    static QString storageFolder(const ContextMenuWidget& page) { return page.m_disabledFolderPath; }
    static QString configFolder(const ContextMenuWidget& page) { return page.m_configDisabledFolder; }
    static bool folderValid(const ContextMenuWidget& page) { return page.m_isFolderValid; }
    static ItemKeyMap activeItems(const ContextMenuWidget& page) { return page.m_activeItems; }
    static ItemKeyMap disabledItems(const ContextMenuWidget& page) { return page.m_disabledItems; }
    static QLabel* statusLabel(const ContextMenuWidget& page) { return page.m_statusLabel; }
    static QLabel* descriptionLabel(const ContextMenuWidget& page) { return page.m_descriptionLabel; }
    static QListWidget* itemList(const ContextMenuWidget& page) { return page.m_listWidget; }
};

// Log lines written while it lives, as "<level>: <message>".
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }
};

// A root folder with "figures" and a rule.json, and a page over a tiny registry held in memory:
// one verb under the all-files group, "Scan with antivirus", hidden by the skip keyword "scan",
// and one verb "Open in Viewer" that every rule set shows.
class PageFixture {
public:
    // ruleJson null: no rule.json at all.
    explicit PageFixture(const QByteArray& ruleJson);

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString ruleJsonPath() const { return path(QStringLiteral("rule.json")); }
    QByteArray ruleJsonBytes() const;
    QJsonObject ruleJson() const;
    ContextMenuWidget& page() { return *m_page; }

    // Status line of the page; "Ready." until the first scan.
    QString status() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ContextMenuWidget> m_page;
};

// The key path of the verb "Open in Viewer" and of "Scan with antivirus".
extern const QString kViewerKey;
extern const QString kScanKey;

// A rule.json with the given "filtering"."force_keep_keywords" (and "scan" as skip keyword),
// name-cleaning rules and an unknown member that every writer must keep.
QByteArray ruleJsonWith(const QStringList& forceKeep, const QString& disabledFolder = QString());

// Writes a file, creating folders; fails the test through the return value.
bool writeFile(const QString& path, const QByteArray& bytes);

// What "reg export" writes for a key with one subkey "command": UTF-16LE with a byte-order mark.
QByteArray exportOf(const QString& keyPath);
// An info file as the program writes it.
QByteArray infoOf(const QString& keyPath, const QString& displayName);

// Closes every modal widget left open by a failed test.
void closeModalWidgets();
