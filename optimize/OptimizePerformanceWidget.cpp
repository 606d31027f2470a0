/*
 * Builds a page of five shortcut buttons that open system settings and four cards that start a
 * recommended program or open its web page. setupUI lays everything out top to bottom in one
 * vertical layout, driving the shortcuts from a local table and each card through addCard. Every
 * click goes through m_deps, so starting processes, opening addresses and listing drives can be
 * replaced when the widget is built; platformDefaults supplies the real ones. The card handlers
 * look for the program first, and launchOrOpen chooses between starting it and opening the vendor
 * address.
 */
#include "optimize/OptimizePerformanceWidget.h"

#include "build_settings.h"
#include "optimize/FindAppPath.h"
#include "optimize/GenerateFallbackIcon.h"
#include "optimize/LoadAsset.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

// Each hook wraps one library call and drops its result, so the page never learns whether a start
// or an open succeeded.
OptimizePerformanceDependencies OptimizePerformanceDependencies::platformDefaults() {
    OptimizePerformanceDependencies deps;
    // An empty working directory makes the detached program inherit this process's current folder.
    deps.startDetached = [](const QString& program, const QStringList& arguments) {
        QProcess::startDetached(program, arguments, QString());
    };
    deps.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Drives are listed on each call, not once, so the handlers see drives that appeared after the
    // page was built.
    deps.driveRoots = [] { return QDir::drives(); };
    return deps;
}

// Delegates to the injecting constructor with the real system hooks.
OptimizePerformanceWidget::OptimizePerformanceWidget(QWidget* parent)
    : OptimizePerformanceWidget(OptimizePerformanceDependencies::platformDefaults(), parent) {}

// m_deps is moved in before setupUI runs; setupUI only connects handlers, and those read m_deps
// when a button is clicked.
OptimizePerformanceWidget::OptimizePerformanceWidget(OptimizePerformanceDependencies dependencies,
                                                     QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    setupUI();
}

void OptimizePerformanceWidget::setupUI() {
    // Constructed with this as parent, the layout becomes the widget's own, which addCard later
    // reaches through layout().
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(40, 40, 40, 40);
    mainLayout->setSpacing(10);
    // With AlignTop and the closing stretch, spare height collects below the last card instead of
    // spreading the rows apart.
    mainLayout->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QString::fromUtf8("System Optimization"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setStyleSheet(QString::fromUtf8("font-size: 24px; font-weight: 600; color: #333; border: none; "
                                           "margin-bottom: 5px;"));
    mainLayout->addWidget(title);

    auto* subtitle =
        new QLabel(QString::fromUtf8("Manage power plans and system settings for gaming/work."), this);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    subtitle->setStyleSheet(
        QString::fromUtf8("font-size: 14px; color: #666; border: none; margin-bottom: 10px;"));
    mainLayout->addWidget(subtitle);

    const QString descriptionStyle =
        QString::fromUtf8("font-size: 13px; color: #555; margin-top: 10px; margin-bottom: 2px;");
    const QString warningSpanStyle = QString::fromUtf8("color: #C0392B;");
    const QString infoSpanStyle = QString::fromUtf8("color: #0078d4;");
    const QString buttonStyle = QString::fromUtf8(
        "QPushButton {   background-color: #ffffff;   color: #333;   border: 1px solid #ccc;   "
        "border-radius: 6px;   padding: 12px;   font-size: 15px;   text-align: left; }"
        "QPushButton:hover { border: 1px solid #0078d4; background-color: #f0f8ff; }"
        "QPushButton:pressed { background-color: #e0e0e0; }"
        // Focus: the hover colour, one pixel stronger; the padding gives the pixel back.
        "QPushButton:focus { border: 2px solid #0078d4; padding: 11px; }");

    // One row of the shortcut table: firstPart ends inside an open span style attribute and
    // secondPart closes it, so spanStyle is spliced in between; it points at a local that lives
    // until setupUI returns.
    struct Shortcut {
        const char* key;
        const char* firstPart;
        const QString* spanStyle;
        const char* secondPart;
        const char* buttonText;
        void (OptimizePerformanceWidget::*onClick)();
    };
    // Table order is screen order. Example: the first entry yields "Adjust power plans …<br><span
    // style='color: #C0392B;'>High performance …</span>".
    const Shortcut shortcuts[] = {
        {"powerOptions", "Adjust power plans (Balanced/High Performance).<br><span style='",
         &warningSpanStyle,
         "'>High performance modes usually consume more power and generate more heat.</span>",
         u8"\U0001F50B Configure Power Options", &OptimizePerformanceWidget::onPowerOptionsClicked},
        {"powerSleep", "Manage screen timeout, sleep timers, and Energy Saver mode.<br><span style='",
         &warningSpanStyle,
         "'>Disabling sleep completely may degrade battery life and display hardware.</span>",
         u8"\U0001F4A4 Screen, Sleep and Energy Saver", &OptimizePerformanceWidget::onPowerSleepClicked},
        {"gameMode", "Optimize Windows to prioritize gaming processes.<br><span style='", &warningSpanStyle,
         "'>May minimize background activity, potentially affecting non-game apps.</span>",
         u8"\U0001F3AE Game Mode Settings", &OptimizePerformanceWidget::onGameModeClicked},
        {"memoryIntegrity",
         "Toggle Core Isolation (Memory Integrity) virtualization security.<br><span style='",
         &warningSpanStyle,
         "'>Disabling reduces security; Enabling might be incompatible with some older drivers.</span>",
         u8"\U0001F6E1\uFE0F Manage Memory Integrity", &OptimizePerformanceWidget::onMemoryIntegrityClicked},
        {"graphicsSettings",
         "Manage Auto HDR, Windowed Optimizations, GPU Scheduling, and VRR.<br><span style='", &infoSpanStyle,
         "'>Features depend on hardware support. Restart games after changing.</span>",
         u8"\U0001F5A5\uFE0F Graphical Settings (Windows)",
         &OptimizePerformanceWidget::onGraphicsSettingsClicked},
    };

    for (const Shortcut& shortcut : shortcuts) {
        // Object names come from the key, such as powerOptionsDescription and powerOptionsButton;
        // the card keys in addCard differ from these, so no two widgets share a name.
        const QString key = QLatin1String(shortcut.key);
        auto* description = new QLabel(this);
        description->setObjectName(key + QStringLiteral("Description"));
        description->setTextFormat(Qt::RichText);
        description->setText(QString::fromUtf8(shortcut.firstPart) + *shortcut.spanStyle +
                             QString::fromUtf8(shortcut.secondPart));
        description->setStyleSheet(descriptionStyle);
        mainLayout->addWidget(description);

        // The visible text keeps its emoji; section(' ', 1) below keeps everything after the first
        // space, so the first button is named "Configure Power Options".
        const QString buttonText = QString::fromUtf8(shortcut.buttonText);
        auto* button = new QPushButton(buttonText, this);
        button->setObjectName(key + QStringLiteral("Button"));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle);
        button->setAutoDefault(true); // Enter opens the setting, as Space does
        // A screen reader gets the words without the leading emoji.
        button->setAccessibleName(buttonText.section(QLatin1Char(' '), 1));
        // A pointer to a private member can be connected because the call is made inside the
        // class; Qt then calls the handler on this.
        connect(button, &QPushButton::clicked, this, shortcut.onClick);
        mainLayout->addWidget(button);
    }

    mainLayout->addSpacing(30);

    auto* heading = new QLabel(QString::fromUtf8("Recommended Software"), this);
    heading->setObjectName(QStringLiteral("recommendedHeading"));
    heading->setStyleSheet(QString::fromUtf8(
        "font-size: 20px; font-weight: 600; color: #333; border: none; margin-bottom: 2px;"));
    mainLayout->addWidget(heading);

    auto* hint = new QLabel(QString::fromUtf8("Click icon to open the software or official website."), this);
    hint->setObjectName(QStringLiteral("recommendedHint"));
    hint->setStyleSheet(QString::fromUtf8(
        "font-size: 11px; color: #888; font-style: italic; border: none; margin-bottom: 10px;"));
    mainLayout->addWidget(hint);

    // Each card goes through addCard, which appends it to the main layout, so call order is screen
    // order; the line feed in the fallback text splits it over two lines in a generated icon.
    addCard(
        QStringLiteral("nvidiaApp"), QString::fromUtf8("NVIDIA App"),
        QString::fromUtf8("The modern companion for PC gamers. Use it to keep Game Ready Drivers updated, "
                          "configure G-SYNC and Color settings, enable Auto GPU Tuning, and optimize game "
                          "performance with a unified interface."),
        QStringLiteral("nvidia.png"), QStringLiteral("#76b900"), QStringLiteral("NVIDIA\nAPP"),
        &OptimizePerformanceWidget::onNvidiaAppClicked);
    mainLayout->addSpacing(10);
    addCard(QStringLiteral("msiAfterburner"), QString::fromUtf8("MSI Afterburner"),
            QString::fromUtf8("The most recognized and widely used graphics card overclocking utility. It "
                              "provides detailed hardware monitoring, fan profile control, and allows you to "
                              "push your GPU performance to the limit (Manual GPU Overclocking)."),
            QStringLiteral("msi_afterburner.png"), QStringLiteral("#CC0000"),
            QStringLiteral("MSI\nAFTERBURNER"), &OptimizePerformanceWidget::onMsiAfterburnerClicked);
    mainLayout->addSpacing(10);
    addCard(QStringLiteral("gpuZ"), QString::fromUtf8("TechPowerUp GPU-Z"),
            QString::fromUtf8("A lightweight system utility designed to provide vital information about your "
                              "video card. It displays detailed specifications including GPU model, memory "
                              "type, clock speeds, sensors, and manufacturing details."),
            QStringLiteral("gpu_z.png"), QStringLiteral("#0078d4"), QStringLiteral("GPU-Z"),
            &OptimizePerformanceWidget::onGpuZClicked);
    mainLayout->addSpacing(10);
    addCard(
        QStringLiteral("furMark"), QString::fromUtf8("Geeks3D FurMark"),
        QString::fromUtf8("The standard OpenGL benchmark for GPU stress testing. Famous for its 'donut' "
                          "rendering, it pushes your graphics card to the limit to test stability, cooling "
                          "performance, and power consumption under load."),
        QStringLiteral("furmark.jpg"), QStringLiteral("#E65100"), QStringLiteral("FURMARK"),
        &OptimizePerformanceWidget::onFurMarkClicked);

    mainLayout->addStretch(0);
}

// Builds one card: a 96 by 96 picture button beside a column with the title and description,
// appended to the page's main layout. setupUI must have installed that layout first, as layout()
// returns null on a widget without one.
void OptimizePerformanceWidget::addCard(const QString& key, const QString& title, const QString& description,
                                        const QString& imageFile, const QString& brandColour,
                                        const QString& fallbackText,
                                        void (OptimizePerformanceWidget::*onClick)()) {
    auto* card = new QWidget(this);
    card->setObjectName(key + QStringLiteral("Card"));
    card->setStyleSheet(
        QString::fromUtf8("background-color: #f9f9f9; border: 1px solid #e0e0e0; border-radius: 8px;"));

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(15);

    // Parented to the page here, the button and the labels move under card once its layouts take
    // them, as Qt reparents widgets placed in a widget's layout.
    auto* iconButton = new QPushButton(this);
    iconButton->setObjectName(key + QStringLiteral("IconButton"));
    iconButton->setFixedSize(96, 96);
    iconButton->setCursor(Qt::PointingHandCursor);
    iconButton->setStyleSheet(QString::fromUtf8("QPushButton { border: none; background: transparent; "
                                                "border-radius: 8px; } QPushButton:hover { background-color: "
                                                "#e0e0e0; }"
                                                // The picture fills the button: focus rings it.
                                                "QPushButton:focus { outline: 2px solid #333; }"));
    // autoDefault lets Enter press a focused icon button, as on the shortcut buttons.
    iconButton->setAutoDefault(true);
    // The button shows only a picture: its name and what it does come from the card.
    iconButton->setAccessibleName(title);
    iconButton->setAccessibleDescription(QStringLiteral("Opens the software or its official website."));

    // A missing or unreadable asset falls back to a drawn icon in the brand colour; a found image
    // is stretched to exactly 96 by 96, ignoring its aspect ratio. Example: "NVIDIA\nAPP" has ten
    // characters, so its font starts at 11 points (96 × 0.12), while "MSI\nAFTERBURNER" has
    // fifteen and starts at 9 (96 × 0.1).
    QPixmap image = loadAsset(imageFile);
    if (image.isNull())
        image = generateFallbackIcon(96, fallbackText, QColor::fromString(brandColour));
    else
        image = image.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    iconButton->setIcon(QIcon(image));
    iconButton->setIconSize(QSize(96, 96));

    // Created without a parent; addLayout below hands it to the row.
    auto* textColumn = new QVBoxLayout();
    textColumn->setSpacing(5);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(key + QStringLiteral("Title"));
    // The title takes the same brand colour a fallback icon is filled with.
    titleLabel->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: bold; color: %1; border: none;").arg(brandColour));

    auto* descriptionLabel = new QLabel(description, this);
    descriptionLabel->setObjectName(key + QStringLiteral("Description"));
    descriptionLabel->setStyleSheet(QString::fromUtf8("font-size: 12px; color: #555; border: none;"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    textColumn->addWidget(titleLabel);
    textColumn->addWidget(descriptionLabel);
    textColumn->addStretch(0);

    row->addWidget(iconButton);
    row->addLayout(textColumn);
    // Stretch index 1 is the text column, so it takes all width beyond the fixed 96-pixel button.
    row->setStretch(1, 1);

    layout()->addWidget(card);
    connect(iconButton, &QPushButton::clicked, this, onClick);
}

void OptimizePerformanceWidget::onPowerOptionsClicked() {
    // control with powercfg.cpl opens the Power Options panel; the other shortcuts hand a settings
    // URI to explorer, which opens it with the handler registered for its scheme.
    m_deps.startDetached(QStringLiteral("control"), {QStringLiteral("powercfg.cpl")});
}

void OptimizePerformanceWidget::onPowerSleepClicked() {
    m_deps.startDetached(QStringLiteral("explorer"), {QStringLiteral("ms-settings:powersleep")});
}

void OptimizePerformanceWidget::onGameModeClicked() {
    m_deps.startDetached(QStringLiteral("explorer"), {QStringLiteral("ms-settings:gaming-gamemode")});
}

void OptimizePerformanceWidget::onMemoryIntegrityClicked() {
    m_deps.startDetached(QStringLiteral("explorer"), {QStringLiteral("windowsdefender://coreisolation")});
}

void OptimizePerformanceWidget::onGraphicsSettingsClicked() {
    m_deps.startDetached(QStringLiteral("explorer"),
                         {QStringLiteral("ms-settings:display-advancedgraphics")});
}

void OptimizePerformanceWidget::onNvidiaAppClicked() {
    // Only the fixed install path counts: the app is not searched for elsewhere.
    const QString path = QDir::toNativeSeparators(
        QStringLiteral("C:/Program Files/NVIDIA Corporation/NVIDIA app/CEF/NVIDIA App.exe"));
    // An empty path tells launchOrOpen the program is missing and sends it to the vendor page.
    launchOrOpen(QFileInfo::exists(path) ? path : QString(), OLVEX_URL_NVIDIA_APP);
}

void OptimizePerformanceWidget::onMsiAfterburnerClicked() {
    // The default install path is tried first, then the search over m_deps.driveRoots(), so an
    // injected list of roots changes where the program is found.
    launchOrOpen(findAppPath(QStringLiteral("C:/Program Files (x86)/MSI Afterburner/MSIAfterburner.exe"),
                             QStringLiteral("MSI Afterburner"), QStringLiteral("MSIAfterburner.exe"),
                             m_deps.driveRoots()),
                 OLVEX_URL_MSI_AFTERBURNER);
}

void OptimizePerformanceWidget::onGpuZClicked() {
    // The same search as for MSI Afterburner, with GPU-Z's default path, folder and program name.
    launchOrOpen(findAppPath(QStringLiteral("C:/Program Files (x86)/GPU-Z/GPU-Z.exe"),
                             QStringLiteral("GPU-Z"), QStringLiteral("GPU-Z.exe"), m_deps.driveRoots()),
                 OLVEX_URL_GPU_Z);
}

void OptimizePerformanceWidget::onFurMarkClicked() {
    // The same search again; FurMark_win64 is the folder looked for under each search folder of
    // each drive.
    launchOrOpen(findAppPath(QStringLiteral("C:/Program Files/FurMark_win64/FurMark_GUI.exe"),
                             QStringLiteral("FurMark_win64"), QStringLiteral("FurMark_GUI.exe"),
                             m_deps.driveRoots()),
                 OLVEX_URL_FURMARK);
}

// Chooses by the path alone: a non-empty one goes to explorer.exe, an empty one opens vendorPage;
// TolerantMode lets QUrl accept small slips in the address, such as stray spaces, instead of
// rejecting it.
void OptimizePerformanceWidget::launchOrOpen(const QString& executablePath, const char* vendorPage) {
    // The shell opens the program, as a double click on it would.
    if (!executablePath.isEmpty())
        m_deps.startDetached(QStringLiteral("explorer.exe"), {executablePath});
    else
        m_deps.openUrl(QUrl(QString::fromUtf8(vendorPage), QUrl::TolerantMode));
}
