#pragma once

#include <QWidget>

class OptimizePerformanceWidget : public QWidget {
    Q_OBJECT

public:
    explicit OptimizePerformanceWidget(QWidget* parent = nullptr);

private:
    void setupUI();
};
