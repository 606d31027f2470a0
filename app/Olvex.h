#pragma once

#include <QList>
#include <QMainWindow>
#include <memory>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Ui {
class Olvex;
}

// The one top-level window: sidebar with a button per page, the page stack, and the footer.
class Olvex : public QMainWindow {
    Q_OBJECT

public:
    explicit Olvex(QWidget* parent = nullptr);
    ~Olvex() override;

    QPushButton* createSidebarButton(const QString& text);
    void addFeature(QWidget* page, const QString& title);
    void updateTabStyles(int activeIndex);

private slots:
    void onTabClicked();

private:
    void fitToScreen();
    void focusFirstControlOfPage();

    std::unique_ptr<Ui::Olvex> ui;
    QStackedWidget* m_stackedWidget = nullptr;
    QWidget* m_sidebar = nullptr;
    QVBoxLayout* m_sidebarLayout = nullptr;
    QList<QPushButton*> m_navButtons;
};
