#pragma once

#include "NameMappingRule.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;
class QTimer;
class RegistryReader;

// Display name -> the full key paths that make up the entry, in the order found.
using ItemKeyMap = QMap<QString, QStringList>;

// What the page needs from the operating system; empty members take the platform defaults.
struct ContextMenuDeps {
    std::shared_ptr<RegistryReader> registry; // createSystemRegistryReader()
    std::function<bool()> isAdmin;            // checkAdminRights()
    QString regProgram;                       // platformToolProgram("reg")
};

class ContextMenuWidget : public QWidget {
    Q_OBJECT

public:
    explicit ContextMenuWidget(QWidget* parent = nullptr);
    explicit ContextMenuWidget(const ContextMenuDeps& deps, QWidget* parent = nullptr);
    ~ContextMenuWidget() override;

    static bool checkAdminRights();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onSelectFolderClicked();
    void onRestoreAllClicked();
    void onBlockListClicked();
    void processRestoreQueue();

private:
    friend class ContextMenuTestAccess; // tests reach the internals through this one door

    // page
    void setupUI();
    QPushButton* createActionButton(const QString& text, const QString& tooltip, const QString& color,
                                    std::function<void()> onClick);
    void updateDescriptionLabel();
    void updateStatusLabel();

    // rule file
    void loadRules();

    // name cleaning and filter
    QString cleanName(const QString& rawName) const;
    bool isSystemEntry(const QString& name, const QString& keyName) const;

    // registry scanner
    void scanActiveRegistry();
    void scanShellVerbs(const QString& shellPath);
    void scanShellExHandlers(const QString& handlersPath);
    QString resolveClsidName(const QString& keyName) const;

    // item list
    void refreshList();
    void updateButtonStyle(QPushButton* button, bool active, bool disabled);
    QPushButton* findButtonByName(const QString& name) const;

    // reg runner
    bool runRegCommand(const QString& operation, const QString& primaryPath, const QString& secondaryPath);

    // storage folder and archive pairs
    static QString sanitizeFileName(const QString& keyPath);
    void findDisabledFolder();
    void scanDisabledFolder(ItemKeyMap& map);
    void recoverAccidentalDisabledItems();
    QString archiveFilePath(const QString& baseName, const QString& suffix) const;
    // Base name for a new archive of keyPath: its own pair if it has one, else the first free name;
    // empty when every candidate is taken by other keys' archives.
    QString chooseArchiveBaseName(const QString& keyPath) const;
    // Base names of the pairs whose info file names keyPath.
    QStringList findArchiveBaseNames(const QString& keyPath) const;
    // Imports one export file, but only when everything it touches lies at or under keyPath.
    bool importArchive(const QString& regPath, const QString& keyPath);
    // Imports every archive pair of the given keys; removes the pairs only when all imports succeeded.
    bool restoreArchivedKeys(const QStringList& keyPaths, bool logEachFailure);

    // toggle
    bool archiveItemToDisabled(const QString& keyPath, const QString& displayName);
    // The per-row click handler. A row destroyed by a refresh before the queued click arrives drops
    // the click: the user acted on a list that no longer exists.
    void toggleItem(const QString& name, const QPointer<QPushButton>& button);

    ContextMenuDeps m_deps;

    QListWidget* m_listWidget = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QPushButton* m_selectFolderButton = nullptr;
    QPushButton* m_restoreAllButton = nullptr;
    QPushButton* m_blockListButton = nullptr;
    QString m_disabledFolderPath;
    ItemKeyMap m_activeItems;
    ItemKeyMap m_disabledItems;
    QString m_configDisabledFolder;
    QString m_removeRegex;
    QList<NameMappingRule> m_nameMappings;
    QStringList m_forceKeepKeywords;
    QStringList m_skipKeywords;
    QStringList m_exactSkipList;
    QTimer* m_restoreTimer = nullptr;
    QStringList m_restoreQueue;
    bool m_isAdmin = false;
    bool m_isFolderValid = true;

    QRegularExpression m_removePattern; // m_removeRegex compiled once, in loadRules
    int m_restoreFailures = 0;          // entries of the current Restore All run that stayed disabled
};
