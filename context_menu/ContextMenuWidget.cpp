/*
 * Builds the Context Menu Manager page. The constructor fills in any dependency left empty, loads
 * the name rules and the disabled-items folder from rule.json, and lays out the header, status
 * line, action buttons, search field and entry list. Each time the page is shown, it settles the
 * storage folder, lets an administrator's archive store repair itself, and queues a rescan.
 * Scanner and archive store objects are made fresh from the current filter, folder path, runner
 * and registry reader, so a change to those members applies from the next call.
 */
#include "context_menu/ContextMenuWidget.h"

#include "config/AppConfig.h"
#include "context_menu/core/ArchiveStore.h"
#include "context_menu/core/EntryDetails.h"
#include "context_menu/core/MenuScanner.h"
#include "context_menu/core/RegRunner.h"
#include "context_menu/core/RuleSet.h"
#include "context_menu/core/StorageLocator.h"
#include "platform/AdminCheck.h"
#include "platform/Dialogs.h"
#include "platform/IndirectString.h"
#include "platform/RegistryReader.h"
#include "platform/ToolLocator.h"

#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// Delegating with an empty ContextMenuDeps makes every member fall back to its system default.
ContextMenuWidget::ContextMenuWidget(QWidget* parent) : ContextMenuWidget(ContextMenuDeps{}, parent) {}

ContextMenuWidget::ContextMenuWidget(const ContextMenuDeps& deps, QWidget* parent)
    : QWidget(parent), m_deps(deps) {
    // Only members the caller left empty are filled, so a test can replace any one dependency.
    // paths is settled before the rule.json path is read below, and regProgram before the runner
    // is built from it.
    if (!m_deps.registry)
        m_deps.registry = createSystemRegistryReader();
    if (!m_deps.indirectStrings)
        m_deps.indirectStrings = createSystemIndirectStringResolver();
    if (m_deps.regProgram.isEmpty())
        m_deps.regProgram = platformToolProgram(QStringLiteral("reg"));
    if (m_deps.paths.isEmpty())
        m_deps.paths = AppConfig::paths();
    m_runner = std::make_unique<ProcessRegRunner>(m_deps.regProgram);

    // An injected isAdmin takes precedence over the real check. Without admin rights, setupUI
    // disables the three action buttons and showEvent skips the archive repairs.
    m_isAdmin = m_deps.isAdmin ? m_deps.isAdmin() : checkAdminRights();
    if (!m_isAdmin)
        qWarning() << ">>> WARNING: Application is NOT running as Administrator. Read-Only mode activated.";

    const RuleSet rules = RuleSet::load(m_deps.paths.ruleJsonPath());
    m_filter = NameFilter(rules);
    m_configDisabledFolder = rules.configDisabledFolder;
    // Here the folder is only the default path, not yet checked. findDisabledFolder, run from
    // showEvent, replaces it and sets m_isFolderValid.
    m_disabledFolderPath = StorageLocator(m_deps.paths.rootDir(), m_deps.paths.ruleJsonPath())
                               .defaultFolder(m_configDisabledFolder);

    // The timer is parented to the page, so it is deleted with the widget. Its timeouts drive
    // processRestoreQueue.
    m_restoreTimer = new QTimer(this);
    connect(m_restoreTimer, &QTimer::timeout, this, &ContextMenuWidget::processRestoreQueue);

    // setupUI comes last because it reads m_isAdmin and, through updateDescriptionLabel, the
    // folder path.
    setupUI();
}

ContextMenuWidget::~ContextMenuWidget() = default;

bool ContextMenuWidget::checkAdminRights() {
    return isProcessAdministrator();
}

void ContextMenuWidget::setupUI() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QStringLiteral("Context Menu Manager"), this);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 600; color: #333; border: none;"));
    layout->addWidget(title);

    m_descriptionLabel = new QLabel(this);
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    m_descriptionLabel->setTextFormat(Qt::RichText);
    m_descriptionLabel->setStyleSheet(QStringLiteral("font-size: 14px; color: #666; border: none;"));
    m_descriptionLabel->setWordWrap(true);
    updateDescriptionLabel();
    layout->addWidget(m_descriptionLabel);

    m_statusLabel = new QLabel(QStringLiteral("Ready."), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setStyleSheet(QLatin1String(kStatusStyle));
    layout->addWidget(m_statusLabel);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(10);
    buttonRow->setAlignment(Qt::AlignLeft);

    m_selectFolderButton = createActionButton(
        QStringLiteral("Select Folder"),
        QStringLiteral("Select a new empty folder to store disabled registry items.\n"
                       "This action is only available when no items are currently disabled."),
        QStringLiteral("#0078d4"), [this] { onSelectFolderClicked(); });
    m_selectFolderButton->setObjectName(QStringLiteral("selectFolderButton"));

    m_restoreAllButton = createActionButton(
        QStringLiteral("Restore All"),
        QStringLiteral("Restore all disabled items from the storage folder back to the Registry.\n"
                       "This will re-enable all currently disabled menu items."),
        QStringLiteral("#28a745"), [this] { onRestoreAllClicked(); });
    m_restoreAllButton->setObjectName(QStringLiteral("restoreAllButton"));

    m_blockListButton = createActionButton(
        QStringLiteral("Block List"),
        QStringLiteral("Manage the list of keywords that are strictly monitored.\n"
                       "Items matching these keywords will always appear in the scan results and cannot be "
                       "auto-hidden."),
        QStringLiteral("#6c757d"), [this] { onBlockListClicked(); });
    m_blockListButton->setObjectName(QStringLiteral("blockListButton"));

    // Without admin rights, all three buttons are created disabled and stay visible.
    for (QPushButton* button : {m_selectFolderButton, m_restoreAllButton, m_blockListButton}) {
        if (!m_isAdmin)
            button->setEnabled(false);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("itemList"));
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_listWidget->setStyleSheet(QStringLiteral("background-color: transparent;"));
    m_listWidget->setFocusPolicy(Qt::NoFocus); // rows take focus; a focused list marks a strip under one
    // The search field sits between the button row and the list.
    layout->addWidget(createSearchField());
    layout->addWidget(m_listWidget);
}

// Each button is parented to the page. The color fills %1 of the style sheet, for example
// "#28a745" for Restore All. An empty onClick leaves the button unconnected.
QPushButton* ContextMenuWidget::createActionButton(const QString& text, const QString& tooltip,
                                                   const QString& color, std::function<void()> onClick) {
    auto* button = new QPushButton(text, this);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedWidth(120);
    button->setToolTip(tooltip);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 4px; "
                       "padding: 6px; border: none; font-weight: bold; }"
                       "QPushButton:disabled { background-color: #cccccc; color: #666666; }"
                       "QPushButton:focus { border: 2px solid #333; padding: 4px; }")
            .arg(color));
    button->setAutoDefault(true); // Enter runs the focused action, as Space does
    if (onClick)
        connect(button, &QPushButton::clicked, this, std::move(onClick));
    return button;
}

void ContextMenuWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);

    // This runs on every show, not only the first, so a folder made or removed while the page was
    // hidden is noticed.
    findDisabledFolder();
    updateDescriptionLabel();
    // The two repairs need admin rights and a usable folder, and they run in this order before the
    // rescan.
    if (m_isAdmin && m_isFolderValid) {
        ArchiveStore store = archiveStore();
        store.recoverAccidentalDisabledItems(m_filter);
        store.removePairsOfLiveKeys();
    }

    // The rescan is queued on the event loop 100 ms later rather than run inside the show event.
    // Parenting the timer to this page drops it if the page goes away first.
    QTimer::singleShot(100, this, [this] { refreshList(); });

    // Being static, the flag is shared by every instance of this page, so the read-only warning
    // appears at most once per process.
    static bool hasShownAlert = false;
    if (!m_isAdmin && m_isFolderValid && !hasShownAlert) {
        hasShownAlert = true;
        // This fires 200 ms later, after the 100 ms rescan timer.
        QTimer::singleShot(200, this, [this] {
            Dialogs::warning(this, QStringLiteral("Administrator Privileges Required"),
                             QStringLiteral("You are running in Read-Only Mode.\n\n"
                                            "To use Context Menu Manager features,\n"
                                            "please restart the application as Administrator."));
        });
    }
}

void ContextMenuWidget::updateDescriptionLabel() {
    if (!m_descriptionLabel)
        return;
    // The path comes from rule.json or a folder picker; shown as typed, never interpreted as markup.
    m_descriptionLabel->setText(
        QStringLiteral(
            "Disabled Menu Location: %1<br>"
            "<span style='color: #155724; font-weight: bold;'>Green</span> = Active<br>"
            "<span style='color: #721c24; font-weight: bold;'>Red</span> = Disabled (Found ONLY in "
            "disabled folder)<br>"
            "[N] = Number of registry keys associated with this item.<br>"
            "You MUST run as <span style='color: #ff0000; font-weight: bold;'>Administrator</span> to "
            "delete keys.")
            .arg(m_disabledFolderPath.toHtmlEscaped()));
}

void ContextMenuWidget::updateStatusLabel() {
    // The counts are computed even when there is no status label, and updateSearchStatus runs
    // either way.
    const MenuEntries::Counts counts = m_entries.counts();
    // A failure message stays red only until the next counts line. This block restores the normal
    // style once and clears the flag.
    if (m_statusLabel && m_statusShowsFailure) {
        m_statusShowsFailure = false;
        m_statusLabel->setStyleSheet(QLatin1String(kStatusStyle));
    }
    if (m_statusLabel)
        m_statusLabel->setText(QStringLiteral("Total: %1 (Active: %2 | Disabled: %3)")
                                   .arg(counts.total)
                                   .arg(counts.active)
                                   .arg(counts.disabled));
    updateSearchStatus();
}

// Requires m_statusLabel, which setupUI creates.
void ContextMenuWidget::showFailure(const QString& text) {
    m_statusShowsFailure = true;
    m_statusLabel->setStyleSheet(QLatin1String(kFailureStyle));
    m_statusLabel->setText(text);
}

void ContextMenuWidget::findDisabledFolder() {
    const StorageLocation location = StorageLocator(m_deps.paths.rootDir(), m_deps.paths.ruleJsonPath())
                                         .findDisabledFolder(m_configDisabledFolder);
    m_disabledFolderPath = location.path;
    m_isFolderValid = location.valid;
    // A valid location is written back to m_configDisabledFolder, so the next lookup starts from
    // the folder that was found.
    if (location.valid) {
        m_configDisabledFolder = location.path;
        return;
    }
    // Shown from the event loop, never inside the show event that settles the folder.
    const QString title = location.dialogTitle();
    const QString text = location.dialogText();
    // title and text are captured by value, and a 0 ms single shot runs the dialog from the event
    // loop once the show event has finished.
    QTimer::singleShot(0, this, [this, title, text] { Dialogs::critical(this, title, text); });
}

// Made fresh on each call, so it uses the filter as it is now, including edits made in the Block
// List.
MenuScanner ContextMenuWidget::scanner() const {
    return MenuScanner(*m_deps.registry, m_filter, m_deps.indirectStrings.get());
}

// Made fresh on each call over the current m_disabledFolderPath, so a folder newly settled by
// findDisabledFolder applies from the next call.
ArchiveStore ContextMenuWidget::archiveStore() const {
    return ArchiveStore(m_disabledFolderPath, *m_runner, *m_deps.registry);
}
