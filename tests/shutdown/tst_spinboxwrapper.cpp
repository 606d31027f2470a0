/*
 * Checks that SpinBoxWrapper takes over a QSpinBox: it reparents the spin box to itself, turns off
 * the spin box's own arrows and supplies two named push buttons that step the value within its
 * range. One data-driven test clicks a button several times, then checks the final value and how
 * many valueChanged signals fired. The other places the wrapper in a 600-pixel-wide layout and
 * checks that it keeps a fixed 100x34 size, split into the spin box and a 24-pixel step panel with
 * plus above minus.
 */
#include "shutdown/SpinBoxWrapper.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

class TestSpinBoxWrapper : public QObject {
    Q_OBJECT

private slots:
    void stepButtons_data();
    void stepButtons();
    void keepsItsSizeInAWideLayout();
};

void TestSpinBoxWrapper::stepButtons_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emitted");

    QTest::newRow("plus raises by one") << 23 << 4 << "stepUpButton" << 1 << 5 << 1;
    QTest::newRow("minus lowers by one") << 23 << 4 << "stepDownButton" << 1 << 3 << 1;
    // Starting at 22 with maximum 23, the first click reaches 23 and emits once; the two further
    // clicks leave the value at 23 and emit nothing, so emitted is 1.
    QTest::newRow("plus stops at the maximum") << 23 << 22 << "stepUpButton" << 3 << 23 << 1;
    QTest::newRow("plus at the maximum does not wrap") << 59 << 59 << "stepUpButton" << 1 << 59 << 0;
    QTest::newRow("minus at the minimum does not wrap") << 59 << 0 << "stepDownButton" << 1 << 0 << 0;
    // From 1, the first minus click reaches 0 and emits; the second is clamped at the minimum and
    // emits nothing.
    QTest::newRow("minus stops at the minimum") << 23 << 1 << "stepDownButton" << 2 << 0 << 1;
}

void TestSpinBoxWrapper::stepButtons() {
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(int, clicks);
    QFETCH(int, expected);
    QFETCH(int, emitted);

    QWidget host;
    auto* spinBox = new QSpinBox(&host);
    spinBox->setRange(0, maximum);
    spinBox->setValue(start);
    SpinBoxWrapper wrapper(spinBox, &host);
    QCOMPARE(spinBox->parentWidget(), &wrapper);
    QCOMPARE(spinBox->buttonSymbols(), QAbstractSpinBox::NoButtons);

    auto* stepButton = wrapper.findChild<QPushButton*>(button);
    QVERIFY(stepButton);
    // The spy is created after setup, so the setValue(start) call is not counted.
    QSignalSpy changed(spinBox, &QSpinBox::valueChanged);
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(stepButton, Qt::LeftButton);

    QCOMPARE(spinBox->value(), expected);
    QCOMPARE(changed.count(), emitted);
}

void TestSpinBoxWrapper::keepsItsSizeInAWideLayout() {
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    auto* wrapper = new SpinBoxWrapper(new QSpinBox, &host);
    layout->addWidget(wrapper);
    host.resize(600, 200);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // The layout offers 600 pixels, yet the wrapper stays 100 wide, so it does not stretch; the
    // spin box gets the 76 pixels left beside the panel.
    QCOMPARE(wrapper->size(), QSize(100, 34));
    auto* spinBox = wrapper->findChild<QSpinBox*>();
    auto* panel = wrapper->findChild<QWidget*>(QStringLiteral("stepPanel"));
    QVERIFY(spinBox);
    QVERIFY(panel);
    QCOMPARE(spinBox->height(), 34);
    QCOMPARE(panel->width(), 24);
    QCOMPARE(spinBox->width(), 100 - 24);

    auto* plus = wrapper->findChild<QPushButton*>(QStringLiteral("stepUpButton"));
    auto* minus = wrapper->findChild<QPushButton*>(QStringLiteral("stepDownButton"));
    QVERIFY(plus && minus);
    QCOMPARE(plus->text(), QStringLiteral("+"));
    QCOMPARE(minus->text(), QStringLiteral("-"));
    QVERIFY(plus->geometry().bottom() < minus->geometry().top());
}

QTEST_MAIN(TestSpinBoxWrapper)
#include "tst_spinboxwrapper.moc"
