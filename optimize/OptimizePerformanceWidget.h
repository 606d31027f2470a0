#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

// What the page asks of the system. The defaults start programs detached, hand addresses to the
// desktop and list the real drive roots; tests put recorders and temporary folders in their place.
struct OptimizePerformanceDependencies {
    std::function<void(const QString& program, const QStringList& arguments)> startDetached;
    std::function<void(const QUrl& url)> openUrl;
    std::function<QFileInfoList()> driveRoots;

    static OptimizePerformanceDependencies platformDefaults();
};

class OptimizePerformanceWidget : public QWidget {
    Q_OBJECT

public:
    explicit OptimizePerformanceWidget(QWidget* parent = nullptr);
    explicit OptimizePerformanceWidget(OptimizePerformanceDependencies dependencies,
                                       QWidget* parent = nullptr);

private:
    // Click handlers; connected by member-function pointer, so they need not be slots.
    void onPowerOptionsClicked();
    void onPowerSleepClicked();
    void onGameModeClicked();
    void onMemoryIntegrityClicked();
    void onGraphicsSettingsClicked();
    void onNvidiaAppClicked();
    void onMsiAfterburnerClicked();
    void onGpuZClicked();
    void onFurMarkClicked();

    void setupUI();
    void addCard(const QString& key, const QString& title, const QString& description,
                 const QString& imageFile, const QString& brandColour, const QString& fallbackText,
                 void (OptimizePerformanceWidget::*onClick)());
    void launchOrOpen(const QString& executablePath, const char* vendorPage);

    OptimizePerformanceDependencies m_deps;
};
