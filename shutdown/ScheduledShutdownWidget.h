#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QSpinBox;
class QTimer;

// What the page needs from the system: the shutdown tool to run, the clock, how long to wait for
// the tool, and the root folder that keeps the plan the page made. Tests point these at scripted
// fakes, a fixed clock, a short wait and a temporary folder.
struct ShutdownPageDeps {
    QString program;
    std::function<QDateTime()> now;
    int waitMs = 30000;
    // Empty: the program's root folder.
    QString rootDir;

    // The real tool of this platform, the local clock and a 30 s wait.
    static ShutdownPageDeps platformDefaults();
};

class ScheduledShutdownWidget : public QWidget {
    Q_OBJECT

public:
    explicit ScheduledShutdownWidget(QWidget* parent = nullptr);
    ScheduledShutdownWidget(ShutdownPageDeps deps, QWidget* parent = nullptr);
    ~ScheduledShutdownWidget() override;

private slots:
    void updateTimeInfo();
    void onScheduleClicked();
    void onCancelClicked();

private:
    // What one run of the shutdown tool produced. failure is set when the tool could not give an
    // answer at all (not started, no answer in time, silent failure); output is then meaningless.
    struct ToolResult {
        QString output;
        QString failure;
    };

    void setupUI();
    int durationSeconds() const;
    ToolResult runShutdownTool(const QStringList& arguments) const;
    void showError(const QString& details);
    void rememberPlan(const QDateTime& due);
    void forgetPlan();
    void showPlan(const QDateTime& now);

    QSpinBox* m_hourSpinBox = nullptr;
    QSpinBox* m_minuteSpinBox = nullptr;
    QLabel* m_currentTimeLabel = nullptr;
    QLabel* m_shutdownTimeLabel = nullptr;
    QTimer* m_clockTimer = nullptr;
    QLabel* m_planLabel = nullptr;
    ShutdownPageDeps m_deps;
    QString m_planPath;
    // The shutdown this page scheduled and has not seen cancelled or passed; invalid when none.
    QDateTime m_plannedShutdown;
};
