/*
 * Checks the clock and estimate labels of ScheduledShutdownWidget, built with an injected clock.
 * Page builds the widget, finds its spin boxes and labels by object name, and keeps the clock so a
 * test can set the next reading after construction. Tests change the duration, call updateTimeInfo
 * by name, click a step button or wait for the page's own timer, then compare label texts. Because
 * each reading moves the clock an hour, matching labels prove one refresh read the clock once.
 */
#include "shutdown/ScheduledShutdownWidget.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// A clock the test sets; every reading moves it on by an hour, so a page that read it twice for one
// refresh would show a clock and an estimate that disagree.
struct TestClock {
    // Shared with the lambda from function(), so a test that writes *next after the widget exists
    // decides what the widget's next reading returns.
    std::shared_ptr<QDateTime> next = std::make_shared<QDateTime>(QDate(2024, 6, 11), QTime(21, 5, 7));

    std::function<QDateTime()> function() const {
        // Captures the pointer by value, so the widget's copy of the function and this struct read
        // and move one shared time.
        return [next = next] {
            // Returns the time before the step: a reading at 21:05:07 gives 21:05:07 and leaves
            // 22:05:07 for the next reader.
            const QDateTime reading = *next;
            *next = next->addSecs(3600);
            return reading;
        };
    }
};

struct Page {
    TestClock clock;
    std::unique_ptr<ScheduledShutdownWidget> widget;
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;
    QLabel* current = nullptr;
    QLabel* estimate = nullptr;

    // Only the clock is set in the deps; a renamed child leaves its pointer null, which complete()
    // reports before any test dereferences it.
    Page() {
        ShutdownPageDeps deps;
        deps.now = clock.function();
        widget = std::make_unique<ScheduledShutdownWidget>(deps);
        hours = widget->findChild<QSpinBox*>(QStringLiteral("hourSpinBox"));
        minutes = widget->findChild<QSpinBox*>(QStringLiteral("minuteSpinBox"));
        current = widget->findChild<QLabel*>(QStringLiteral("currentTimeLabel"));
        estimate = widget->findChild<QLabel*>(QStringLiteral("shutdownTimeLabel"));
    }
    bool complete() const { return hours && minutes && current && estimate; }
};

class DefaultLocaleGuard {
public:
    // m_saved is built as a default QLocale before this body runs, so it holds the default that
    // was in force before the new one is set.
    explicit DefaultLocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

class TestScheduledShutdownWidget : public QObject {
    Q_OBJECT

private slots:
    void startsAtFourHoursAheadOfTheClock();
    void estimate_data();
    void estimate();
    void durationChangeShowsAtOnce();
    void clockTickRefreshesBothLabels();
};

void TestScheduledShutdownWidget::startsAtFourHoursAheadOfTheClock() {
    Page page;
    QVERIFY(page.complete());
    QCOMPARE(page.hours->value(), 4);
    QCOMPARE(page.hours->minimum(), 0);
    QCOMPARE(page.hours->maximum(), 23);
    QCOMPARE(page.minutes->value(), 0);
    QCOMPARE(page.minutes->minimum(), 0);
    QCOMPARE(page.minutes->maximum(), 59);
    // 21:05:07 on a Tuesday, and four hours later is past midnight; had the widget read the clock
    // twice, the estimate would be an hour later, at 2:05:07 AM.
    QCOMPARE(page.current->text(), QStringLiteral("Tue 9:05:07 PM"));
    QCOMPARE(page.estimate->text(), QStringLiteral("Wed 1:05:07 AM"));

    auto* timer = page.widget->findChild<QTimer*>(QStringLiteral("clockTimer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    // A repeating one-second timer, which clockTickRefreshesBothLabels relies on to refresh
    // without any user action.
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(page.widget->findChild<QPushButton*>(QStringLiteral("scheduleButton")));
    QVERIFY(page.widget->findChild<QPushButton*>(QStringLiteral("cancelButton")));
}

void TestScheduledShutdownWidget::estimate_data() {
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QLocale>("defaultLocale");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("estimate");

    const QLocale c = QLocale::c();
    QTest::newRow("one minute") << QDateTime(QDate(2024, 6, 11), QTime(9, 5, 7)) << 0 << 1 << c
                                << "Tue 9:05:07 AM"
                                << "Tue 9:06:07 AM";
    // A zero duration shows a pair of dashes in place of a time.
    QTest::newRow("zero duration") << QDateTime(QDate(2024, 6, 11), QTime(9, 5, 7)) << 0 << 0 << c
                                   << "Tue 9:05:07 AM"
                                   << "--";
    // 23:58:30 plus 23 h 59 min is 23:57:30 the next day, one minute short of a full day.
    QTest::newRow("longest duration before midnight")
        << QDateTime(QDate(2024, 6, 10), QTime(23, 58, 30)) << 23 << 59 << c << "Mon 11:58:30 PM"
        << "Tue 11:57:30 PM";
    // Hour 0 and hour 12 both print as 12, told apart only by AM and PM.
    QTest::newRow("midnight and noon hours are twelve")
        << QDateTime(QDate(2024, 6, 15), QTime(0, 0, 5)) << 12 << 0 << c << "Sat 12:00:05 AM"
        << "Sat 12:00:05 PM";
    // Sunday 22:30 plus 2 h 15 min crosses midnight into Monday at 0:45.
    QTest::newRow("week wraps to Monday")
        << QDateTime(QDate(2024, 6, 16), QTime(22, 30, 0)) << 2 << 15 << c << "Sun 10:30:00 PM"
        << "Mon 12:45:00 AM";
    // The default locale is German, yet both labels keep English day names and AM/PM, so the
    // widget must not format through the default locale.
    QTest::newRow("English under a German default locale")
        << QDateTime(QDate(2024, 6, 11), QTime(21, 5, 7)) << 4 << 0 << QLocale(QLocale::German)
        << "Tue 9:05:07 PM"
        << "Wed 1:05:07 AM";
}

void TestScheduledShutdownWidget::estimate() {
    QFETCH(QDateTime, clock);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QLocale, defaultLocale);
    QFETCH(QString, current);
    QFETCH(QString, estimate);

    // Its destructor runs even when a QCOMPARE returns early, so a failed row cannot leave the
    // next row under its locale.
    const DefaultLocaleGuard localeGuard(defaultLocale);
    Page page;
    QVERIFY(page.complete());
    // Each setValue refreshes the labels and takes a clock reading; the clock is set only after
    // both, so the one reading made by updateTimeInfo is exactly the row's time.
    page.hours->setValue(hours);
    page.minutes->setValue(minutes);
    *page.clock.next = clock;
    // invokeMethod by name returns false unless updateTimeInfo is a slot or invokable, so a
    // renamed method fails here instead of leaving old label text.
    QVERIFY(QMetaObject::invokeMethod(page.widget.get(), "updateTimeInfo"));

    QCOMPARE(page.current->text(), current);
    QCOMPARE(page.estimate->text(), estimate);
}

void TestScheduledShutdownWidget::durationChangeShowsAtOnce() {
    Page page;
    QVERIFY(page.complete());

    // No event processing in between: the spin boxes refresh the labels themselves.
    *page.clock.next = QDateTime(QDate(2024, 6, 11), QTime(8, 0, 0));
    // Hours from 4 to 0 with minutes already 0 makes a zero duration, so the estimate shows the
    // dashes.
    page.hours->setValue(0);
    QCOMPARE(page.current->text(), QStringLiteral("Tue 8:00:00 AM"));
    QCOMPARE(page.estimate->text(), QStringLiteral("--"));

    *page.clock.next = QDateTime(QDate(2024, 6, 11), QTime(8, 0, 10));
    page.minutes->setValue(30);
    QCOMPARE(page.current->text(), QStringLiteral("Tue 8:00:10 AM"));
    QCOMPARE(page.estimate->text(), QStringLiteral("Tue 8:30:10 AM"));

    // findChild searches recursively under the hours box's parent; the expected 9:30:20 shows the
    // click raised hours from 0 to 1.
    auto* plus = page.hours->parentWidget()->findChild<QPushButton*>(QStringLiteral("stepUpButton"));
    QVERIFY(plus);
    *page.clock.next = QDateTime(QDate(2024, 6, 11), QTime(8, 0, 20));
    // The clock is set just before, because the refresh this click causes takes the next reading.
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(page.estimate->text(), QStringLiteral("Tue 9:30:20 AM"));
}

void TestScheduledShutdownWidget::clockTickRefreshesBothLabels() {
    Page page;
    QVERIFY(page.complete());
    *page.clock.next = QDateTime(QDate(2024, 6, 11), QTime(10, 0, 0));
    // QTRY_COMPARE runs the event loop until the one-second timer fires; that tick reads 10:00:00
    // and moves the clock to 11:00:00.
    QTRY_COMPARE(page.current->text(), QStringLiteral("Tue 10:00:00 AM"));
    // Checked at once with no events in between, so this is the same tick; 10:00 plus the default
    // four hours is 2:00 PM, proving both labels share one reading.
    QCOMPARE(page.estimate->text(), QStringLiteral("Tue 2:00:00 PM"));
}

QTEST_MAIN(TestScheduledShutdownWidget)
#include "tst_scheduledshutdownwidget.moc"
