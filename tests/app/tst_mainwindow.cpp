#include "AppConfig.h"
#include "Dialogs.h"
#include "Logger.h"
#include "Olvex.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kSelected =
    "QPushButton { border: none; border-left: 4px solid #0078d4; text-align: left; padding-left: 11px; "
    "color: #333; font-weight: bold; background-color: #e8e8e8; }";
const QString kUnselected = "QPushButton { border: none; text-align: left; padding-left: 15px; color: #555; "
                            "background-color: transparent; }QPushButton:hover { background-color: #e8e8e8; }";
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shellLayout();
    void navigationStyles();
    void footerShowsIdentityLiterally_data();
    void footerShowsIdentityLiterally();
    void logOpensFirstAndClosesWithTheWindow();

private:
    QList<QPushButton*> navButtons() const;
    QTemporaryDir m_root;
    std::unique_ptr<Olvex> m_window;
};

void TestMainWindow::initTestCase() {
    QVERIFY(m_root.isValid());
    QVERIFY(QDir().mkpath(m_root.filePath("figures")));
    qputenv("OLVEX_SANDBOX", QFile::encodeName(m_root.filePath("sandbox")));
    AppConfig::initializeFrom(m_root.path());
    setLogFilePathOverride(m_root.filePath("debug.log"));
    Dialogs::setIntercept(true);
    QCoreApplication::setApplicationVersion("1.0");
    QCoreApplication::setOrganizationName("Tesmora");
    qApp->setProperty("FeedbackEmail", QString("feedback@example.org"));
}

void TestMainWindow::init() { m_window = std::make_unique<Olvex>(); }

void TestMainWindow::cleanup() {
    m_window.reset();
    qInstallMessageHandler(nullptr);
}

QList<QPushButton*> TestMainWindow::navButtons() const {
    QList<QPushButton*> out;
    for (int i = 0; i < 3; ++i)
        out << m_window->findChild<QPushButton*>(QString("navButton%1").arg(i));
    return out;
}

void TestMainWindow::shellLayout() {
    QCOMPARE(m_window->windowTitle(), QString("Olvex Toolkit 1.0"));
    QCOMPARE(m_window->size(), QSize(900, 600));
    QVERIFY(m_window->menuBar() && m_window->menuBar()->objectName() == "menubar");
    QVERIFY(m_window->menuBar()->actions().isEmpty());
    QVERIFY(m_window->statusBar() && m_window->statusBar()->objectName() == "statusbar");

    auto* sidebar = m_window->findChild<QWidget*>("sidebar");
    QVERIFY(sidebar);
    QCOMPARE(sidebar->minimumWidth(), 250);
    QCOMPARE(sidebar->maximumWidth(), 250);

    const QStringList titles{"Scheduled Shutdown", "System Optimization", "Context Menu Manager"};
    const QStringList pageClasses{"ScheduledShutdownWidget", "OptimizePerformanceWidget", "ContextMenuWidget"};
    auto* stack = m_window->findChild<QStackedWidget*>("pageStack");
    QVERIFY(stack);
    QCOMPARE(stack->count(), 3);
    const auto buttons = navButtons();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(buttons.at(i));
        QCOMPARE(buttons.at(i)->text(), titles.at(i));
        QCOMPARE(buttons.at(i)->property("pageIndex").toInt(), i);
        QCOMPARE(buttons.at(i)->height(), 45);
        QCOMPARE(buttons.at(i)->cursor().shape(), Qt::PointingHandCursor);
        auto* scroll = qobject_cast<QScrollArea*>(stack->widget(i));
        QVERIFY(scroll && scroll->widgetResizable());
        QCOMPARE(scroll->widget()->metaObject()->className(), pageClasses.at(i).toLatin1().constData());
    }
}

void TestMainWindow::navigationStyles() {
    auto* stack = m_window->findChild<QStackedWidget*>("pageStack");
    const auto buttons = navButtons();
    auto styles = [&] {
        QStringList out;
        for (auto* b : buttons)
            out << (b->styleSheet() == kSelected ? "selected" : b->styleSheet() == kUnselected ? "plain" : "other");
        return out;
    };

    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(styles(), (QStringList{"selected", "plain", "plain"}));

    buttons.at(2)->click();
    QCOMPARE(stack->currentIndex(), 2);
    QCOMPARE(styles(), (QStringList{"plain", "plain", "selected"}));

    buttons.at(2)->click(); // the selected one again: same page, same looks
    QCOMPARE(stack->currentIndex(), 2);
    QCOMPARE(styles(), (QStringList{"plain", "plain", "selected"}));

    m_window->updateTabStyles(7);
    QCOMPARE(styles(), (QStringList{"plain", "plain", "plain"}));
    QCOMPARE(stack->currentIndex(), 2);
}

void TestMainWindow::footerShowsIdentityLiterally_data() {
    QTest::addColumn<QString>("organization");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Tesmora" << "feedback@example.org"
                           << "Ver 1.0<br>Tesmora<br><a href=\"mailto:feedback@example.org\">feedback@example.org</a>";
    QTest::newRow("placeholders stay literal") << "Org %1 %2" << "a%3@example.org"
                                               << "Ver 1.0<br>Org %1 %2<br><a href=\"mailto:a%3@example.org\">"
                                                  "a%3@example.org</a>";
}

void TestMainWindow::footerShowsIdentityLiterally() {
    QFETCH(QString, organization);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    QCoreApplication::setOrganizationName(organization);
    qApp->setProperty("FeedbackEmail", email);
    m_window = std::make_unique<Olvex>();
    auto* footer = m_window->findChild<QLabel*>("footer");
    QVERIFY(footer);
    QCOMPARE(footer->text(), expected);
    QCOMPARE(footer->textFormat(), Qt::RichText);
    QVERIFY(footer->openExternalLinks());
    QCOMPARE(footer->alignment(), Qt::AlignLeft | Qt::AlignBottom);
    QCoreApplication::setOrganizationName("Tesmora");
    qApp->setProperty("FeedbackEmail", QString("feedback@example.org"));
}

void TestMainWindow::logOpensFirstAndClosesWithTheWindow() {
    const QString logPath = m_root.filePath("debug.log");
    m_window.reset();
    qWarning("after the window: dropped");
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().endsWith(QString("[DEBUG] Logger initialized. Log file path: \"%1\"").arg(logPath)),
             qPrintable(lines.first()));
    for (const QString& line : lines) {
        QVERIFY(!line.contains("[AppConfig]"));
        QVERIFY(!line.contains("after the window"));
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
