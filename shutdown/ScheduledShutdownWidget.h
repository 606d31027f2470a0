#pragma once

#include <QWidget>

class ScheduledShutdownWidget : public QWidget {
    Q_OBJECT

public:
    explicit ScheduledShutdownWidget(QWidget* parent = nullptr);

private:
    void setupUI();
};
