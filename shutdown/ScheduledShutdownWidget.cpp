#include "ScheduledShutdownWidget.h"

#include <QLabel>
#include <QVBoxLayout>

ScheduledShutdownWidget::ScheduledShutdownWidget(QWidget* parent) : QWidget(parent) { setupUI(); }

void ScheduledShutdownWidget::setupUI() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setAlignment(Qt::AlignTop);
    auto* title = new QLabel(QStringLiteral("Configure Shutdown"), this);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 600; color: #333; border: none;"));
    layout->addWidget(title);
}
