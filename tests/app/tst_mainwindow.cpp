/*
 * Tests the main window against a temporary root folder that initTestCase sets up once: a sandbox
 * path in the environment, configuration read from the root, and the log redirected to the root's
 * debug.log. init gives each test function a new window, and cleanup drops it. The checks cover
 * the sidebar and page stack layout, the selected and plain button style sheets, the footer text
 * and the log's lifetime. They also cover fitting the window on small screens, Tab order in screen
 * reading order on each page, Enter on focused buttons, spoken names, and a visible focus mark.
 */
#include "app/Logger.h"
#include "app/Olvex.h"
#include "config/AppConfig.h"
#include "platform/Dialogs.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Focus is shown by underlined text instead of the outline; this rule is appended to both button
// styles.
const QString kFocus = "QPushButton:focus { outline: none; text-decoration: underline; }";
// The 4 px left border plus 11 px of padding puts the selected button's text at the same 15 px as
// a plain button's.
const QString kSelected =
    "QPushButton { border: none; border-left: 4px solid #0078d4; text-align: left; padding-left: 11px; "
    "color: #333; font-weight: bold; background-color: #e8e8e8; }" +
    kFocus;
const QString kUnselected =
    "QPushButton { border: none; text-align: left; padding-left: 15px; color: #555; "
    "background-color: transparent; }QPushButton:hover { background-color: #e8e8e8; }" +
    kFocus;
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
    void windowFitsTheScreen();
    void smallWindowLeavesRoomForThePage();
    void tabFollowsTheScreenOnEveryPage();
    void enterActivatesTheFocusedButton_data();
    void enterActivatesTheFocusedButton();
    void everyPageButtonHasASpokenName();
    void everyTabStopButtonShowsFocus();

private:
    QList<QPushButton*> navButtons() const;
    void showActive();
    QList<QWidget*> tabStops(int page);
    // Shared by all test functions; its files are removed only when the test object is destroyed.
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
    // The footer shows this value together with the organization name and the version.
    qApp->setProperty("FeedbackEmail", QString("feedback@example.org"));
}

void TestMainWindow::init() {
    m_window = std::make_unique<Olvex>();
}

void TestMainWindow::cleanup() {
    m_window.reset();
    qInstallMessageHandler(nullptr);
}

QList<QPushButton*> TestMainWindow::navButtons() const {
    QList<QPushButton*> out;
    // findChild gives null for a missing name, so the list always has three entries, and
    // shellLayout checks each one.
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
    const QStringList pageClasses{"ScheduledShutdownWidget", "OptimizePerformanceWidget",
                                  "ContextMenuWidget"};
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
        // Each page sits inside a resizable scroll area.
        QCOMPARE(scroll->widget()->metaObject()->className(), pageClasses.at(i).toLatin1().constData());
    }
}

void TestMainWindow::navigationStyles() {
    auto* stack = m_window->findChild<QStackedWidget*>("pageStack");
    const auto buttons = navButtons();
    auto styles = [&] {
        QStringList out;
        for (auto* b : buttons)
            out << (b->styleSheet() == kSelected     ? "selected"
                    : b->styleSheet() == kUnselected ? "plain"
                                                     : "other");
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

    // An index with no matching button shows all three as plain and leaves the current page as it
    // was.
    m_window->updateTabStyles(7);
    QCOMPARE(styles(), (QStringList{"plain", "plain", "plain"}));
    QCOMPARE(stack->currentIndex(), 2);
}

void TestMainWindow::footerShowsIdentityLiterally_data() {
    QTest::addColumn<QString>("organization");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain")
        << "Tesmora"
        << "feedback@example.org"
        << "Ver 1.0<br>Tesmora<br><a href=\"mailto:feedback@example.org\">feedback@example.org</a>";
    // Placeholders such as %1 in the organization name and e-mail must come out as typed, not
    // replaced as QString::arg would replace them.
    QTest::newRow("placeholders stay literal")
        << "Org %1 %2"
        << "a%3@example.org"
        << "Ver 1.0<br>Org %1 %2<br><a href=\"mailto:a%3@example.org\">"
           "a%3@example.org</a>";
}

void TestMainWindow::footerShowsIdentityLiterally() {
    QFETCH(QString, organization);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    QCoreApplication::setOrganizationName(organization);
    qApp->setProperty("FeedbackEmail", email);
    // The window is rebuilt after the values change, so the footer reads the new ones.
    m_window = std::make_unique<Olvex>();
    auto* footer = m_window->findChild<QLabel*>("footer");
    QVERIFY(footer);
    QCOMPARE(footer->text(), expected);
    QCOMPARE(footer->textFormat(), Qt::RichText);
    QVERIFY(footer->openExternalLinks());
    QCOMPARE(footer->alignment(), Qt::AlignLeft | Qt::AlignBottom);
    // Restores the values from initTestCase for the test functions that follow.
    QCoreApplication::setOrganizationName("Tesmora");
    qApp->setProperty("FeedbackEmail", QString("feedback@example.org"));
}

void TestMainWindow::logOpensFirstAndClosesWithTheWindow() {
    const QString logPath = m_root.filePath("debug.log");
    // Destroying the window is expected to close the log, so the warning logged after it must not
    // reach the file.
    m_window.reset();
    qWarning("after the window: dropped");
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(
        lines.first().endsWith(QString("[DEBUG] Logger initialized. Log file path: \"%1\"").arg(logPath)),
        qPrintable(lines.first()));
    for (const QString& line : lines) {
        // AppConfig was set up in initTestCase, before the window opened the log, so none of its
        // lines may appear; the first line must be the logger's own.
        QVERIFY(!line.contains("[AppConfig]"));
        QVERIFY(!line.contains("after the window"));
    }
}

// CTest runs this on a large screen and again on a 1280 x 800 screen at scale factor 2, whose free
// area (640 x 400) is smaller than the window's 900 x 600.
void TestMainWindow::windowFitsTheScreen() {
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QRect available = m_window->screen()->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    const QSize size = m_window->size();
    const QString what = QString("%1x%2 (%3x%4 with its frame at %5,%6) in %7x%8")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(available.width())
                             .arg(available.height());
    // The whole frame, including the title bar, must lie inside the screen's free area.
    QVERIFY2(available.contains(frame), qPrintable(what));
    // The window keeps its full size when the free area holds 900 x 600 plus the extra width and
    // height of the frame.
    if (available.width() >= 900 + frame.width() - size.width() &&
        available.height() >= 600 + frame.height() - size.height()) {
        QCOMPARE(size, QSize(900, 600));
    } else {
        // Scaled down to the free area, as large as it lets the window be: the shape is kept unless
        // the minimum size takes over.
        QVERIFY2(frame.width() == available.width() || frame.height() == available.height(),
                 qPrintable(what));
        // Checks the shape by cross-multiplying: 600 x 400 gives |600*600 - 400*900| = 0. The
        // tolerance of 900 allows one pixel of rounding in height.
        const bool shapeKept = qAbs(size.width() * 600 - size.height() * 900) <= 900;
        // 640 x 400 is the smallest size the window is expected to reach, as
        // smallWindowLeavesRoomForThePage checks.
        const bool atMinimum = size.width() == 640 || size.height() == 400 || size == m_window->minimumSize();
        QVERIFY2(shapeKept || atMinimum, qPrintable(what));
    }
}

void TestMainWindow::smallWindowLeavesRoomForThePage() {
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The extra width and height the frame adds around the window's contents.
    const QSize frame = m_window->frameGeometry().size() - m_window->size();
    const QSize room = m_window->screen()->availableGeometry().size() - frame;
    // Asks for less than the minimum; the window is expected to stop at 640 x 400, or at the free
    // area if that is smaller.
    m_window->resize(420, 300);
    QCoreApplication::processEvents();
    auto* sidebar = m_window->findChild<QWidget*>("sidebar");
    auto* stack = m_window->findChild<QStackedWidget*>("pageStack");
    QCOMPARE(m_window->size(), QSize(640, 400).boundedTo(room));
    QCOMPARE(sidebar->width(), 250);
    // The page area must take all the width the sidebar leaves and stay wider than the sidebar.
    QVERIFY2(
        stack->width() >= m_window->width() - 250 && stack->width() > sidebar->width(),
        qPrintable(
            QString("page area %1 px beside a %2 px sidebar").arg(stack->width()).arg(sidebar->width())));
}

void TestMainWindow::showActive() {
    m_window->show();
    // Focus and key events in the tests below need the window to be active.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// The Tab stops of one page from the first sidebar button on, once round. A spin box is entered
// through its line edit; the rows of a list count as the list.
QList<QWidget*> TestMainWindow::tabStops(int page) {
    const auto buttons = navButtons();
    buttons.at(page)->click();
    buttons.first()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    // At most 200 presses, in case focus never returns to the first sidebar button.
    for (int step = 0; step < 200; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (step > 0 && focused == buttons.first()))
            break;
        QWidget* stop = focused;
        // Walks up to the outermost spin box or list, so a spin box's line edit or a list's rows
        // count as that one widget.
        for (QWidget* w = focused; w; w = w->parentWidget()) {
            if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w))
                stop = w;
        }
        // Consecutive focus on parts of one spin box or list counts as a single stop.
        if (stops.isEmpty() || stops.last() != stop)
            stops << stop;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return stops;
}

void TestMainWindow::tabFollowsTheScreenOnEveryPage() {
    showActive();
    // The window opens with the first control of the page focused, not the sidebar.
    auto* hours = m_window->findChild<QAbstractSpinBox*>("hourSpinBox");
    QVERIFY(hours && hours->hasFocus());
    // A switch by mouse leaves no focus behind in the hidden page, nor on a sidebar button.
    QTest::mouseClick(navButtons().at(1), Qt::LeftButton);
    QCOMPARE(m_window->findChild<QStackedWidget*>("pageStack")->currentIndex(), 1);
    // After a mouse click on a sidebar button, no widget may hold focus.
    QCOMPARE(QApplication::focusWidget(), nullptr);
    auto* stack = m_window->findChild<QStackedWidget*>("pageStack");
    const QList<QStringList> pages{
        {"hourSpinBox", "minuteSpinBox", "scheduleButton", "cancelButton"},
        {"powerOptionsButton", "powerSleepButton", "gameModeButton", "memoryIntegrityButton",
         "graphicsSettingsButton", "nvidiaAppIconButton", "msiAfterburnerIconButton", "gpuZIconButton",
         "furMarkIconButton"},
        {"selectFolderButton", "restoreAllButton", "blockListButton", "searchField"},
    };
    for (int page = 0; page < pages.size(); ++page) {
        QList<QWidget*> stops = tabStops(page);
        // The list's rows are stops of their own, after the buttons above the list; the list itself
        // never is.
        auto* list = stack->widget(page)->findChild<QAbstractItemView*>();
        if (list) {
            // If the list shows up at all, it must be the last stop; it is then removed before the
            // names are compared.
            QVERIFY(stops.last() == list || !stops.contains(list));
            stops.removeAll(list);
            QTest::mouseClick(list->viewport(), Qt::LeftButton);
            // Clicking the list's empty area must not give the list itself focus.
            QVERIFY(QApplication::focusWidget() != list);
        }
        QStringList names;
        for (QWidget* w : stops)
            names << w->objectName();
        QStringList expected{"navButton0", "navButton1", "navButton2"};
        for (const QString& name : pages.at(page)) {
            auto* w = stack->widget(page)->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // Tab skips disabled widgets, so they are left out of the expected order.
            if (w->isEnabled())
                expected << name;
        }
        QCOMPARE(names, expected);

        // And in reading order on the screen: each next stop lies further down, or on the same
        // line further right.
        for (int i = 4; i < stops.size(); ++i) {
            const QRect a(stops.at(i - 1)->mapTo(m_window.get(), QPoint()), stops.at(i - 1)->size());
            const QRect b(stops.at(i)->mapTo(m_window.get(), QPoint()), stops.at(i)->size());
            // Stops share a line when they overlap vertically, e.g. a spanning y 10 to 30 and b
            // spanning y 20 to 40.
            const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
            QVERIFY2(sameLine ? b.left() > a.right() : b.top() > a.top(),
                     qPrintable(names.at(i - 1) + " before " + names.at(i)));
        }
    }
}

void TestMainWindow::enterActivatesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestMainWindow::enterActivatesTheFocusedButton() {
    QFETCH(int, key);
    showActive();
    int pressed = 0;
    for (int page = 0; page < 3; ++page) {
        for (QWidget* stop : tabStops(page)) {
            auto* button = qobject_cast<QPushButton*>(stop);
            if (!button)
                continue;
            navButtons().at(page)->click();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            // A button that opens a dialog of its own gets it closed again.
            QTimer::singleShot(0, this, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            QSignalSpy clicked(button, &QPushButton::clicked);
            QTest::keyClick(button, Qt::Key(key));
            QVERIFY2(clicked.count() == 1, qPrintable(button->objectName()));
            ++pressed;
        }
    }
    // A lower bound, so a Tab walk that finds too few buttons cannot pass.
    QVERIFY(pressed >= 3 + 4 + 9);
}

// Every button a page shows says what it does, in words: no symbol or emoji alone, nothing empty.
void TestMainWindow::everyPageButtonHasASpokenName() {
    auto* stack = m_window->findChild<QStackedWidget*>("pageStack");
    QList<QAbstractButton*> buttons;
    for (QPushButton* b : navButtons())
        buttons << b;
    for (int page = 0; page < stack->count(); ++page) {
        for (QAbstractButton* b : stack->widget(page)->findChildren<QAbstractButton*>()) {
            bool inList = false;
            for (QWidget* w = b; w && !inList; w = w->parentWidget())
                inList = qobject_cast<QAbstractItemView*>(w);
            if (!inList)
                buttons << b;
        }
    }
    QVERIFY(buttons.size() >= 3 + 6 + 9 + 3);
    for (QAbstractButton* b : buttons) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
        QVERIFY(face);
        const QString name = face->text(QAccessible::Name);
        bool hasLetter = false;
        bool hasSymbol = false;
        for (const QChar c : name) {
            hasLetter = hasLetter || c.isLetter();
            // A surrogate marks a character outside the Basic Multilingual Plane, where most emoji
            // lie; Symbol_Other catches pictographic symbols inside it.
            hasSymbol = hasSymbol || c.isSurrogate() || c.category() == QChar::Symbol_Other;
        }
        QVERIFY2(hasLetter && !hasSymbol, qPrintable(QString("%1: \"%2\"").arg(b->objectName(), name)));
    }
}

// Focus must be seen: each button that Tab reaches looks different with focus than without. The
// selected sidebar button keeps its blue edge untouched by the mark.
void TestMainWindow::everyTabStopButtonShowsFocus() {
    showActive();
    int checked = 0;
    for (int page = 0; page < 3; ++page) {
        const QList<QWidget*> stops = tabStops(page);
        for (int i = 0; i < stops.size(); ++i) {
            auto* button = qobject_cast<QPushButton*>(stops.at(i));
            if (!button)
                continue;
            // Focus first moves to another stop, the second one when the button is itself the
            // first, so the first grab shows the button without focus.
            stops.at(i == 0 ? 1 : 0)->setFocus(Qt::TabFocusReason);
            const QImage without = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            const QImage with = button->grab().toImage();
            QVERIFY2(with != without, qPrintable(button->objectName() + " shows no focus"));
            if (button == navButtons().at(page))
                QCOMPARE(with.copy(0, 0, 4, with.height()), without.copy(0, 0, 4, without.height()));
            ++checked;
        }
    }
    // A lower bound on the buttons checked across the three pages, so a short Tab walk cannot
    // pass.
    QVERIFY(checked >= 3 * 3 + 2 + 9);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
