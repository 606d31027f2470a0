#include "OptimizePerformanceWidget.h"

#include <QLabel>
#include <QVBoxLayout>

OptimizePerformanceWidget::OptimizePerformanceWidget(QWidget* parent) : QWidget(parent) { setupUI(); }

void OptimizePerformanceWidget::setupUI() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setAlignment(Qt::AlignTop);
    auto* title = new QLabel(QStringLiteral("System Optimization"), this);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 600; color: #333; border: none;"));
    layout->addWidget(title);
}
