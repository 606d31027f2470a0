#include "Olvex.h"

#include "ContextMenuWidget.h"
#include "Logger.h"
#include "OptimizePerformanceWidget.h"
#include "ScheduledShutdownWidget.h"
#include "ui_olvex.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char* const kSelectedStyle =
    "QPushButton { border: none; border-left: 4px solid #0078d4; text-align: left; padding-left: 11px; "
    "color: #333; font-weight: bold; background-color: #e8e8e8; }";
const char* const kUnselectedStyle =
    "QPushButton { border: none; text-align: left; padding-left: 15px; color: #555; "
    "background-color: transparent; }QPushButton:hover { background-color: #e8e8e8; }";

} // namespace

Olvex::Olvex(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::Olvex>()) {
    initLogger();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Olvex Toolkit %1").arg(QCoreApplication::applicationVersion()));
    resize(900, 600);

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
    footer->setStyleSheet(
        QStringLiteral("QLabel { color: #888888; font-size: 11px; padding-left: 25px; padding-bottom: 15px; }"));
    footer->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_sidebarLayout->addWidget(footer);

    if (!m_navButtons.isEmpty())
        m_navButtons.first()->click();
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
    return button;
}

void Olvex::addFeature(QWidget* page, const QString& title) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background-color: transparent; border: none; }"));
    scroll->setWidget(page);

    m_stackedWidget->addWidget(scroll);
    const int index = m_stackedWidget->count() - 1;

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
    m_stackedWidget->setCurrentIndex(index);
    updateTabStyles(index);
}
