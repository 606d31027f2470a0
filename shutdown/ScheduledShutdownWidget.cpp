/*
 * Schedules a system shutdown by running the configured shutdown program with "-s -t <seconds>",
 * cancels it with "-a", and shows the clock, the estimated shutdown time and the plan this page
 * made. A one-second timer and both spin boxes drive updateTimeInfo, which reads the clock once
 * and refreshes both labels and then the plan line through showPlan. The plan is held in
 * m_plannedShutdown and mirrored in a file under the root folder through shutdownplan: loaded at
 * construction, written by rememberPlan and removed by forgetPlan. Each tool run blocks in
 * runShutdownTool, and the two click handlers turn its result into dialogs and plan changes.
 */
#include "shutdown/ScheduledShutdownWidget.h"

#include "config/AppConfig.h"
#include "platform/Dialogs.h"
#include "platform/ToolLocator.h"
#include "shutdown/ShutdownPlan.h"
#include "shutdown/SpinBoxWrapper.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

const char* const kTitleStyle = "font-size: 24px; font-weight: 600; color: #333; border: none;";
const char* const kClockCaptionStyle = "font-size: 15px; color: #333; margin-top: 5px;";
const char* const kClockValueStyle = "font-size: 15px; font-weight: bold; color: #0078d4; margin-top: 5px;";
const char* const kDurationCaptionStyle = "font-size: 14px; color: #666; border: none; margin-top: 5px;";
const char* const kUnitStyle = "font-size: 14px; color: #333; margin-right: 15px;";
const char* const kEstimateCaptionStyle = "font-size: 15px; color: #333;";
const char* const kEstimateValueStyle = "font-size: 15px; font-weight: bold; color: #0078d4;";
const char* const kScheduleStyle =
    "QPushButton { background-color: #0078d4; color: white; border: none; border-radius: 4px; padding: 10px "
    "20px; font-size: 14px; font-weight: 600;} QPushButton:hover { background-color: #026ec1; }"
    // Focus: a dark edge on the coloured face; the padding gives its width back.
    "QPushButton:focus { border: 2px solid #333; padding: 8px 18px; }";
const char* const kCancelStyle =
    "QPushButton { background-color: #e0e0e0; color: #333; border: none; border-radius: 4px; padding: 10px "
    "20px; font-size: 14px; } QPushButton:hover { background-color: #d0d0d0; }"
    "QPushButton:focus { border: 2px solid #0078d4; padding: 8px 18px; }";

const char* const kPlanStyle = "font-size: 14px; color: #555; border: none;";

// showError puts this text before every detail it shows, whether the detail is a failure message
// or the tool's own output.
const char* const kErrorPrefix = "Temporarily unable to complete this function.\nDetails: ";

// The longest duration the page offers is 23 h 59 min; a plan further ahead than a day was not made
// here (or the clock was moved far back), so it is not shown.
constexpr qint64 kMaxPlanAheadSeconds = 24 * 3600;

// Day names and AM/PM stay English whatever the user's locale is.
QString formatTime(const QDateTime& moment) {
    // The C locale with this pattern gives, for a Monday at 14:05:09, "Mon 2:05:09 PM".
    return QLocale::c().toString(moment, QStringLiteral("ddd h:mm:ss AP"));
}

// Hours are neither wrapped at 24 nor padded, minutes and seconds are padded to two digits: 3725 s
// gives "1:02:05". showPlan only passes a positive count.
QString formatCountdown(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QLabel* makeLabel(const QString& text, const char* style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

// The object name lets the button be found with findChild; the fixed 180 px width keeps both
// action buttons the same size whatever their text.
QPushButton* makeActionButton(const QString& text, const char* objectName, const char* style,
                              QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedWidth(180);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QLatin1String(style));
    button->setAutoDefault(true); // Enter runs the focused action, as Space does
    return button;
}

// The range starts at 0, so a zero duration can be entered; updateTimeInfo shows "--" for it and
// onScheduleClicked rejects it.
QSpinBox* makeSpinBox(const char* objectName, int maximum, QWidget* parent) {
    auto* spinBox = new QSpinBox(parent);
    spinBox->setObjectName(QLatin1String(objectName));
    spinBox->setRange(0, maximum);
    return spinBox;
}

} // namespace

// rootDir stays empty here, so the constructor fills it with the program's root folder.
ShutdownPageDeps ShutdownPageDeps::platformDefaults() {
    ShutdownPageDeps deps;
    deps.program = platformToolProgram(QStringLiteral("shutdown"));
    deps.now = [] { return QDateTime::currentDateTime(); };
    deps.waitMs = 30000;
    return deps;
}

ScheduledShutdownWidget::ScheduledShutdownWidget(QWidget* parent)
    : ScheduledShutdownWidget(ShutdownPageDeps::platformDefaults(), parent) {}

// Missing pieces of deps are filled in first. The stored plan is in UTC and is turned into local
// time; an empty plan path or an unreadable file leaves no plan.
ScheduledShutdownWidget::ScheduledShutdownWidget(ShutdownPageDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    if (!m_deps.now)
        m_deps.now = [] { return QDateTime::currentDateTime(); };
    if (m_deps.rootDir.isEmpty())
        m_deps.rootDir = AppConfig::getRootDir();
    m_planPath = shutdownplan::pathIn(m_deps.rootDir);
    if (const auto due = shutdownplan::load(m_planPath))
        m_plannedShutdown = due->toLocalTime();

    // Must run before updateTimeInfo, which reads the spin boxes and writes the labels created
    // here.
    setupUI();

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("clockTimer"));
    // The first refresh happens at once so the labels are not blank until the first tick.
    updateTimeInfo();
    connect(m_clockTimer, &QTimer::timeout, this, &ScheduledShutdownWidget::updateTimeInfo);
    m_clockTimer->start(1000);

    // Either spin box changing refreshes the estimate at once instead of at the next tick.
    connect(m_hourSpinBox, &QSpinBox::valueChanged, this, &ScheduledShutdownWidget::updateTimeInfo);
    connect(m_minuteSpinBox, &QSpinBox::valueChanged, this, &ScheduledShutdownWidget::updateTimeInfo);
}

ScheduledShutdownWidget::~ScheduledShutdownWidget() = default;

void ScheduledShutdownWidget::setupUI() {
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(40, 40, 40, 40);
    mainLayout->setSpacing(20);
    mainLayout->setAlignment(Qt::AlignTop);

    mainLayout->addWidget(makeLabel(QStringLiteral("Configure Shutdown"), kTitleStyle, this));

    auto* clockRow = new QHBoxLayout();
    clockRow->setSpacing(0);
    clockRow->setAlignment(Qt::AlignLeft);
    auto* clockCaption = makeLabel(QStringLiteral("Current Time:"), kClockCaptionStyle, this);
    clockCaption->setFixedWidth(160);
    clockRow->addWidget(clockCaption);
    m_currentTimeLabel = makeLabel(QString(), kClockValueStyle, this);
    m_currentTimeLabel->setObjectName(QStringLiteral("currentTimeLabel"));
    clockRow->addWidget(m_currentTimeLabel);
    mainLayout->addLayout(clockRow);

    mainLayout->addWidget(makeLabel(QStringLiteral("Select duration:"), kDurationCaptionStyle, this));

    auto* durationRow = new QHBoxLayout();
    durationRow->setSpacing(10);
    durationRow->setAlignment(Qt::AlignLeft);
    // Hours 0 to 23 and minutes 0 to 59 make the longest duration 86340 s, one minute short of
    // kMaxPlanAheadSeconds.
    m_hourSpinBox = makeSpinBox("hourSpinBox", 23, this);
    // The accessible name must be set before wrapping, because SpinBoxWrapper builds its step
    // buttons' names from it.
    m_hourSpinBox->setAccessibleName(QStringLiteral("Hours"));
    m_hourSpinBox->setValue(4);
    // The wrapper takes the spin box as its own child and adds the step buttons beside it.
    durationRow->addWidget(new SpinBoxWrapper(m_hourSpinBox, this));
    durationRow->addWidget(makeLabel(QStringLiteral("Hours"), kUnitStyle, this));
    m_minuteSpinBox = makeSpinBox("minuteSpinBox", 59, this);
    m_minuteSpinBox->setAccessibleName(QStringLiteral("Minutes"));
    durationRow->addWidget(new SpinBoxWrapper(m_minuteSpinBox, this));
    durationRow->addWidget(makeLabel(QStringLiteral("Minutes"), kUnitStyle, this));
    mainLayout->addLayout(durationRow);

    auto* estimateRow = new QHBoxLayout();
    estimateRow->setSpacing(0);
    estimateRow->setAlignment(Qt::AlignLeft);
    auto* estimateCaption = makeLabel(QStringLiteral("Estimated Shutdown:"), kEstimateCaptionStyle, this);
    estimateCaption->setFixedWidth(160);
    estimateRow->addWidget(estimateCaption);
    m_shutdownTimeLabel = makeLabel(QString(), kEstimateValueStyle, this);
    m_shutdownTimeLabel->setObjectName(QStringLiteral("shutdownTimeLabel"));
    estimateRow->addWidget(m_shutdownTimeLabel);
    mainLayout->addLayout(estimateRow);

    mainLayout->addSpacing(10);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(20);
    buttonRow->setAlignment(Qt::AlignLeft);
    auto* scheduleButton =
        makeActionButton(QStringLiteral("Schedule Shutdown"), "scheduleButton", kScheduleStyle, this);
    connect(scheduleButton, &QPushButton::clicked, this, &ScheduledShutdownWidget::onScheduleClicked);
    buttonRow->addWidget(scheduleButton);
    auto* cancelButton = makeActionButton(QStringLiteral("Cancel Plan"), "cancelButton", kCancelStyle, this);
    connect(cancelButton, &QPushButton::clicked, this, &ScheduledShutdownWidget::onCancelClicked);
    buttonRow->addWidget(cancelButton);
    mainLayout->addLayout(buttonRow);

    m_planLabel = makeLabel(QString(), kPlanStyle, this);
    m_planLabel->setObjectName(QStringLiteral("planLabel"));
    // Stays hidden until showPlan finds a plan to show.
    m_planLabel->hide();
    mainLayout->addWidget(m_planLabel);

    mainLayout->addStretch();
}

// For example 4 h 0 min gives 14400 s.
int ScheduledShutdownWidget::durationSeconds() const {
    return m_hourSpinBox->value() * 3600 + m_minuteSpinBox->value() * 60;
}

void ScheduledShutdownWidget::updateTimeInfo() {
    // One instant for both labels, so the estimate is exactly the duration ahead of the clock.
    const QDateTime now = m_deps.now();
    m_currentTimeLabel->setText(formatTime(now));
    const int seconds = durationSeconds();
    if (seconds <= 0)
        m_shutdownTimeLabel->setText(QStringLiteral("--"));
    else
        m_shutdownTimeLabel->setText(formatTime(now.addSecs(seconds)));
    showPlan(now);
}

// A passed due time (left <= 0) forgets the plan and removes its file; one more than a day ahead
// is dropped from memory only; otherwise the line is rewritten, e.g. due 10:00:00 at 09:58:30
// shows "0:01:30 left". Visibility then follows whatever plan remains.
void ScheduledShutdownWidget::showPlan(const QDateTime& now) {
    if (m_plannedShutdown.isValid()) {
        const qint64 left = now.secsTo(m_plannedShutdown);
        if (left <= 0)
            forgetPlan();
        else if (left > kMaxPlanAheadSeconds)
            m_plannedShutdown = QDateTime(); // not ours: ignored, but its file is left alone
        else
            m_planLabel->setText(QStringLiteral("Shutdown planned for %1 (%2 left)")
                                     .arg(formatTime(m_plannedShutdown), formatCountdown(left)));
    }
    m_planLabel->setVisible(m_plannedShutdown.isValid());
}

// The plan is kept in memory first, so this run shows it even when the file cannot be written; an
// empty path means no root folder and nothing is saved.
void ScheduledShutdownWidget::rememberPlan(const QDateTime& due) {
    m_plannedShutdown = due;
    // This run shows the plan anyway; only a restarted program would miss it.
    QString error;
    if (!m_planPath.isEmpty() && !shutdownplan::save(m_planPath, due, &error))
        qWarning() << "[Shutdown] Failed to save the shutdown plan:" << m_planPath << error;
}

// clear also succeeds when no file exists, so forgetting a plan that was never saved only logs on
// a real removal failure.
void ScheduledShutdownWidget::forgetPlan() {
    m_plannedShutdown = QDateTime();
    m_planLabel->hide();
    QString error;
    if (!shutdownplan::clear(m_planPath, &error))
        qWarning() << "[Shutdown] Failed to remove the shutdown plan:" << m_planPath << error;
}

// Blocks the calling thread: waitForStarted uses its default timeout and waitForFinished waits up
// to m_deps.waitMs. failure is set only when no answer came; otherwise output holds the trimmed
// standard output followed by standard error.
ScheduledShutdownWidget::ToolResult
ScheduledShutdownWidget::runShutdownTool(const QStringList& arguments) const {
    ToolResult result;
    QProcess process;
    process.start(m_deps.program, arguments);
    if (!process.waitForStarted()) {
        result.failure =
            QStringLiteral("The shutdown tool could not be started (%1).").arg(process.errorString());
        return result;
    }
    if (!process.waitForFinished(m_deps.waitMs)) {
        // Silence from a tool that is still running is not success: end it and say so.
        process.kill();
        // Waits for the killed process to end so the QProcess is not destroyed while it still
        // runs.
        process.waitForFinished();
        result.failure = QStringLiteral("The shutdown tool did not answer in time.");
        return result;
    }

    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // Both streams are joined, so a message on either one makes the output non-empty.
    result.output = (out + err).trimmed();

    // Only a silent tool needs the exit state: any text is judged by its key words alone.
    if (result.output.isEmpty()) {
        // A silent crash or non-zero exit is a failure; a silent exit code 0 leaves failure empty,
        // which the handlers read as success.
        if (process.exitStatus() == QProcess::CrashExit)
            result.failure = QStringLiteral("The shutdown tool stopped abnormally without a message.");
        else if (process.exitCode() != 0)
            result.failure = QStringLiteral("The shutdown tool failed with exit code %1 without a message.")
                                 .arg(process.exitCode());
    }
    return result;
}

void ScheduledShutdownWidget::showError(const QString& details) {
    Dialogs::critical(this, QStringLiteral("Error"), QLatin1String(kErrorPrefix) + details);
}

// Any output from the tool counts against success: only an empty output with no failure stores the
// plan.
void ScheduledShutdownWidget::onScheduleClicked() {
    const int seconds = durationSeconds();
    if (seconds <= 0) {
        Dialogs::warning(this, QStringLiteral("Invalid Time"),
                         QStringLiteral("Please set a duration greater than 0."));
        return;
    }

    // The tool counts from its start, so the plan does too.
    const QDateTime start = m_deps.now();
    const ToolResult result =
        runShutdownTool({QStringLiteral("-s"), QStringLiteral("-t"), QString::number(seconds)});
    if (!result.failure.isEmpty()) {
        showError(result.failure);
    } else if (result.output.isEmpty()) {
        // The plan is due the duration after the moment just before the tool started.
        rememberPlan(start.addSecs(seconds));
        // Refreshes the plan line now, before the modal dialog opens, instead of at the next tick.
        showPlan(start);
        Dialogs::information(this, QStringLiteral("Success"),
                             QStringLiteral("Shutdown scheduled successfully."));
    } else if (result.output.contains(QLatin1String("already"), Qt::CaseInsensitive)) {
        Dialogs::warning(
            this, QStringLiteral("Conflict"),
            QStringLiteral("A shutdown is already scheduled. Please cancel the existing plan first."));
    } else {
        showError(result.output);
    }
}

// Empty output means the pending shutdown was cancelled; output containing "Unable" means none was
// pending, so the stored plan is dropped as well; any other text is shown as an error and the plan
// is kept.
void ScheduledShutdownWidget::onCancelClicked() {
    const ToolResult result = runShutdownTool({QStringLiteral("-a")});
    if (!result.failure.isEmpty()) {
        showError(result.failure);
    } else if (result.output.isEmpty()) {
        forgetPlan();
        Dialogs::information(this, QStringLiteral("Success"),
                             QStringLiteral("Scheduled shutdown cancelled successfully."));
    } else if (result.output.contains(QLatin1String("Unable"), Qt::CaseInsensitive)) {
        forgetPlan();
        Dialogs::information(this, QStringLiteral("No Task"),
                             QStringLiteral("No scheduled shutdown task found."));
    } else {
        showError(result.output);
    }
}
