#include "app/Olvex.h"

#include "app/Logger.h"
#include "context_menu/ContextMenuWidget.h"
#include "optimize/OptimizePerformanceWidget.h"
#include "shutdown/ScheduledShutdownWidget.h"
#include "ui_olvex.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Focus underlines the title instead of drawing a box over the selected button's blue edge.
const char* const kSelectedStyle =
    "QPushButton { border: none; border-left: 4px solid #0078d4; text-align: left; padding-left: 11px; "
    "color: #333; font-weight: bold; background-color: #e8e8e8; }"
    "QPushButton:focus { outline: none; text-decoration: underline; }";
const char* const kUnselectedStyle =
    "QPushButton { border: none; text-align: left; padding-left: 15px; color: #555; "
    "background-color: transparent; }QPushButton:hover { background-color: #e8e8e8; }"
    "QPushButton:focus { outline: none; text-decoration: underline; }";

} // namespace

Olvex::Olvex(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::Olvex>()) {
    initLogger();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Olvex Toolkit %1").arg(QCoreApplication::applicationVersion()));
    fitToScreen();

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* mainLayout = new QHBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setFixedWidth(250);
    m_sidebar->setStyleSheet(QStringLiteral("background-color: #f3f3f3; border-right: 1px solid #e0e0e0;"));
    m_sidebarLayout = new QVBoxLayout(m_sidebar);
    m_sidebarLayout->setContentsMargins(0, 10, 0, 0);
    m_sidebarLayout->setSpacing(0);
    mainLayout->addWidget(m_sidebar);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("pageStack"));
    contentLayout->addWidget(m_stackedWidget);
    mainLayout->addWidget(content);

    addFeature(new ScheduledShutdownWidget(this), QStringLiteral("Scheduled Shutdown"));
    addFeature(new OptimizePerformanceWidget(this), QStringLiteral("System Optimization"));
    addFeature(new ContextMenuWidget(this), QStringLiteral("Context Menu Manager"));

    m_sidebarLayout->addStretch();

    auto* footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setTextFormat(Qt::RichText);
    footer->setOpenExternalLinks(true);
    const QCoreApplication* app = QCoreApplication::instance();
    const QString email = app->property("FeedbackEmail").toString();
    // One multi-argument arg() call: a "%1" inside a value is never substituted again.
    footer->setText(QStringLiteral("Ver %1<br>%2<br><a href=\"mailto:%3\">%3</a>")
                        .arg(QCoreApplication::applicationVersion().toHtmlEscaped(),
                             QCoreApplication::organizationName().toHtmlEscaped(), email.toHtmlEscaped()));
    footer->setStyleSheet(QStringLiteral(
        "QLabel { color: #888888; font-size: 11px; padding-left: 25px; padding-bottom: 15px; }"));
    footer->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_sidebarLayout->addWidget(footer);

    // Keyboard order follows the screen: the sidebar's buttons first, then the shown page. Each page's
    // widgets already precede its button in the creation order, so once the buttons are chained the
    // cycle reads sidebar, then the one visible page (hidden pages are skipped).
    for (int i = 1; i < m_navButtons.size(); ++i)
        setTabOrder(m_navButtons.at(i - 1), m_navButtons.at(i));

    if (!m_navButtons.isEmpty()) {
        m_navButtons.first()->click();
        focusFirstControlOfPage();
    }
}

void Olvex::focusFirstControlOfPage() {
    // Typing starts in the page, not in the sidebar: the window opens with the first control of the
    // shown page focused (the chain after the last sidebar button runs through the pages).
    QWidget* page = m_stackedWidget->currentWidget();
    for (QWidget* w = m_navButtons.last()->nextInFocusChain(); w != m_navButtons.first();
         w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void Olvex::fitToScreen() {
    // 900 x 600 where it fits; on a small screen or at a high scale factor the same shape, scaled
    // down to the free area, so no edge opens off screen. The minimum keeps the page usable beside
    // the fixed-width sidebar. The frame counts too: its size is known once the native window
    // exists (under X11 only after the window manager framed it, which then keeps it on screen).
    create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect available = screen()->availableGeometry();
    const QSize room = available.size().shrunkBy(frame);
    QSize size(900, 600);
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room, Qt::KeepAspectRatio);
    const QSize minimum = QSize(640, 400).boundedTo(room);
    setMinimumSize(minimum);
    size = size.expandedTo(minimum);
    resize(size);
    move(available.x() + (room.width() - size.width()) / 2,
         available.y() + (room.height() - size.height()) / 2);
}

Olvex::~Olvex() {
    ui.reset();
    closeLogger();
    m_navButtons.clear();
}

QPushButton* Olvex::createSidebarButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setFixedHeight(45);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true); // Enter opens the focused page, as Space does
    // Reached by Tab like a tab bar, but a click leaves focus where it was, so the mouse never
    // leaves a focus mark on the sidebar.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void Olvex::addFeature(QWidget* page, const QString& title) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background-color: transparent; border: none; }"));
    // Not a stop of its own for Tab: focus goes to the page's controls, and the area scrolls to them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Into the stack before it takes the page: every move of a styled widget to a new parent
    // re-polishes its whole subtree, so the page is moved once (into the scroll area), not twice.
    m_stackedWidget->addWidget(scroll);
    const int index = m_stackedWidget->count() - 1;
    scroll->setWidget(page);

    QPushButton* button = createSidebarButton(title);
    button->setObjectName(QStringLiteral("navButton%1").arg(index));
    button->setProperty("pageIndex", index);
    connect(button, &QPushButton::clicked, this, &Olvex::onTabClicked);
    m_sidebarLayout->addWidget(button);
    m_navButtons.append(button);
}

void Olvex::updateTabStyles(int activeIndex) {
    const QString selected = QString::fromLatin1(kSelectedStyle);
    const QString unselected = QString::fromLatin1(kUnselectedStyle);
    for (int i = 0; i < m_navButtons.size(); ++i)
        m_navButtons.at(i)->setStyleSheet(i == activeIndex ? selected : unselected);
}

void Olvex::onTabClicked() {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const int index = button->property("pageIndex").toInt();
    // Focus left in the page being hidden would move on to whatever widget comes next in the chain;
    // after a switch by mouse nothing is focused until Tab is pressed.
    QWidget* focused = QApplication::focusWidget();
    if (index != m_stackedWidget->currentIndex() && m_stackedWidget->isAncestorOf(focused))
        focused->clearFocus();
    m_stackedWidget->setCurrentIndex(index);
    updateTabStyles(index);
}
