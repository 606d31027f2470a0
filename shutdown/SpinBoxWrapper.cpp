/*
 * Puts a given spin box in a fixed 100x34 bordered frame, hides its own arrows and adds a 24 px
 * side panel with "+" above "-" buttons that step it by one. The wrapper takes the spin box as its
 * child, so the spin box must already carry its accessible name when the wrapper is built, because
 * the buttons are named from it.
 */
#include "shutdown/SpinBoxWrapper.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The selector matches only the object name "wrapper" set in the constructor, so the border and
// background do not spread to the children.
const char* const kWrapperStyle =
    "QWidget#wrapper {   border: 1px solid #ccc;   background-color: white;   border-radius: 4px; }";
const char* const kSpinBoxStyle =
    "QSpinBox { border: none; background: transparent; selection-background-color: #0078d4; }";
const char* const kSidePanelStyle = "background-color: #f5f5f5; border-left: 1px solid #ccc;";
const char* const kPlusStyle =
    "QPushButton {   border: none;   font-family: Segoe UI, Arial;   font-weight: bold;   color: #333;   "
    "font-size: 16px;   padding: 0px;   margin: 0px;   text-align: center;   padding-bottom: 2px; } "
    "QPushButton:hover { background-color: #e0e0e0; } QPushButton:pressed { background-color: #d0d0d0; }";
const char* const kMinusStyle =
    "QPushButton {   border: none;   border-top: 1px solid #ccc;   font-family: Segoe UI, Arial;   "
    "font-weight: bold;   color: #333;   font-size: 18px;   padding: 0px;   margin: 0px;   "
    "text-align: center;   padding-bottom: 4px; } "
    "QPushButton:hover { background-color: #e0e0e0; } QPushButton:pressed { background-color: #d0d0d0; }";

// Flat buttons with a pointing cursor; each shares the panel's grey face until hovered or pressed.
QPushButton* makeStepButton(const QString& text, const char* objectName, const char* style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QLatin1String(style));
    // The arrow keys step the focused spin box already; the mouse-only steps keep focus in it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SpinBoxWrapper::SpinBoxWrapper(QSpinBox* spinBox, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wrapper"));
    // A plain QWidget subclass paints no style-sheet frame unless asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QLatin1String(kWrapperStyle));
    setFixedSize(100, 34);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    spinBox->setParent(this);
    // The native arrows go, replaced by the side panel's buttons.
    spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spinBox->setStyleSheet(QLatin1String(kSpinBoxStyle));
    // Same height as the wrapper, so the text field fills the frame top to bottom.
    spinBox->setFixedHeight(34);

    auto* sidePanel = new QWidget(this);
    sidePanel->setObjectName(QStringLiteral("stepPanel"));
    sidePanel->setFixedWidth(24);
    sidePanel->setStyleSheet(QLatin1String(kSidePanelStyle));
    auto* panelLayout = new QVBoxLayout(sidePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    auto* plus = makeStepButton(QStringLiteral("+"), "stepUpButton", kPlusStyle, sidePanel);
    auto* minus = makeStepButton(QStringLiteral("-"), "stepDownButton", kMinusStyle, sidePanel);

    // Spoken as what they do to which value, not as "plus" and "minus".
    const QString value = spinBox->accessibleName();
    // trimmed() drops the trailing blank when the spin box has no accessible name, giving
    // "Increase" rather than "Increase ".
    plus->setAccessibleName(QStringLiteral("Increase %1").arg(value).trimmed());
    minus->setAccessibleName(QStringLiteral("Decrease %1").arg(value).trimmed());

    panelLayout->addWidget(plus);
    panelLayout->addWidget(minus);
    layout->addWidget(spinBox);
    layout->addWidget(sidePanel);

    // The spin box is the context: the steps stop with it, not with the wrapper.
    connect(plus, &QPushButton::clicked, spinBox, [spinBox] { spinBox->stepBy(1); });
    connect(minus, &QPushButton::clicked, spinBox, [spinBox] { spinBox->stepBy(-1); });
}

SpinBoxWrapper::~SpinBoxWrapper() = default;
