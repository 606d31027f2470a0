#pragma once

#include <QWidget>

class QSpinBox;

// Frames an existing spin box and replaces its built-in arrows with flat "+" / "-" buttons
// stacked on the right. The caller keeps its own pointer to the spin box and reads values there.
class SpinBoxWrapper : public QWidget {
public:
    SpinBoxWrapper(QSpinBox* spinBox, QWidget* parent);
    ~SpinBoxWrapper() override;
};
