#pragma once

#include <QWidget>

class ContextMenuWidget : public QWidget {
    Q_OBJECT

public:
    explicit ContextMenuWidget(QWidget* parent = nullptr);

private:
    void setupUI();
};
