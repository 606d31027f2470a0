#pragma once

#include "config/AppPaths.h"
#include "context_menu/core/ItemKeyMap.h"
#include "context_menu/core/MenuEntries.h"
#include "context_menu/core/NameFilter.h"
#include "context_menu/core/NameMappingRule.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class ArchiveStore;
class EntryDetails;
class IndirectStringResolver;
class MenuScanner;
class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRect;
class QShowEvent;
class QTimer;
class RegRunner;
class RegistryReader;

// What the page needs from the operating system and the program; empty members take the defaults.
struct ContextMenuDeps {
    std::shared_ptr<RegistryReader> registry; // createSystemRegistryReader()
    std::function<bool()> isAdmin;            // checkAdminRights()
    QString regProgram;                       // platformToolProgram("reg")
    AppPaths paths;                           // AppConfig::paths()
    // createSystemIndirectStringResolver(): what "@file,-id" menu names stand for
    std::shared_ptr<IndirectStringResolver> indirectStrings;
};

// The Context Menu Manager page: the view over the context menu's logic. It owns the widgets and
// the state of one run (rules, the two entry lists, the storage folder) and leaves every decision
// about names, registry keys and archive files to the classes of context_menu/core.
class ContextMenuWidget : public QWidget {
    Q_OBJECT

public:
    explicit ContextMenuWidget(QWidget* parent = nullptr);
    explicit ContextMenuWidget(const ContextMenuDeps& deps, QWidget* parent = nullptr);
    ~ContextMenuWidget() override;

    static bool checkAdminRights();

protected:
    void showEvent(QShowEvent* event) override;
    // Row tooltips, Escape in the search field, and the details of a row asked for by its context
    // menu (EntryDetailsView.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSelectFolderClicked();
    void onRestoreAllClicked();
    void onBlockListClicked();
    void processRestoreQueue();

private:
    friend class ContextMenuTestAccess; // widget tests drive the page's private slots through this door

    void setupUI();
    QPushButton* createActionButton(const QString& text, const QString& tooltip, const QString& color,
                                    std::function<void()> onClick);
    void updateDescriptionLabel();
    void updateStatusLabel();
    // A user action that failed: said in the status line, in red, until the next counts line.
    void showFailure(const QString& text);
    // The status line's two looks: news in blue, failures in red.
    static constexpr const char* kStatusStyle = "font-size: 13px; color: #0078d4; font-weight: bold;";
    static constexpr const char* kFailureStyle = "font-size: 13px; color: red; font-weight: bold;";

    // Settles m_disabledFolderPath and m_isFolderValid; queues the error dialog when there is none.
    void findDisabledFolder();

    void refreshList();
    void updateButtonStyle(QPushButton* button, bool active, bool disabled);
    QPushButton* findButtonByName(const QString& name) const;

    // A row's button is built when the row first comes into view (or is asked for): a styled widget
    // tree per row is what a rebuild of thousands of rows spends its time on.
    QPushButton* rowButton(int row);
    void buildRowsIn(const QRect& viewportRect);

    // The per-row click handler. A row destroyed by a refresh before the queued click arrives drops
    // the click: the user acted on a list that no longer exists.
    void toggleItem(const QString& name, const QPointer<QPushButton>& button);

    // The search field above the list (EntrySearchView.cpp): hides the rows it does not match and
    // says how many are shown in the status line.
    QLineEdit* createSearchField();
    void applySearch();
    void updateSearchStatus();
    // Everything a freshly built list needs beyond its rows: the search, the details.
    void afterListRebuilt();
    // Where an entry appears and what it runs (EntryDetailsView.cpp).
    QString entryDetailsText(const QString& name, bool full);
    void showEntryDetails(const QString& name);
    QString rowName(int row) const;

    MenuScanner scanner() const;
    ArchiveStore archiveStore() const;

    ContextMenuDeps m_deps;
    std::unique_ptr<RegRunner> m_runner;

    QListWidget* m_listWidget = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QPushButton* m_selectFolderButton = nullptr;
    QPushButton* m_restoreAllButton = nullptr;
    QPushButton* m_blockListButton = nullptr;
    QString m_disabledFolderPath;
    MenuEntries m_entries; // m_activeItems and m_disabledItems
    QString m_configDisabledFolder;
    NameFilter m_filter; // the name rules of rule.json and the Block List
    QTimer* m_restoreTimer = nullptr;
    QStringList m_restoreQueue;
    bool m_isAdmin = false;
    bool m_isFolderValid = true;

    int m_restoreFailures = 0; // entries of the current Restore All run that stayed disabled
    bool m_refreshing = false; // refreshList lets the event loop run once; no second rescan inside it
    bool m_statusShowsFailure = false;

    QLineEdit* m_searchField = nullptr;
    std::unique_ptr<EntryDetails> m_details; // made when first asked for, dropped with every rebuilt list

    // The rows of the last refresh, by list row; a button is null until its row is built.
    QStringList m_rowNames;
    QList<int> m_rowKeyCounts;
    QList<QPointer<QPushButton>> m_rowButtons;
    QHash<QString, int> m_rowOfName;
    bool m_rowsUsable = false;
    bool m_rowsFolderValid = true;
};
