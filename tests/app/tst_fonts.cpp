#include "app/AppIdentity.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtTest>

namespace {

// The label as a context-menu row shows an entry name, cropped to the pixels that differ from its
// background: what the glyphs themselves look like.
QImage inkOf(const QString& text) {
    QLabel label(text);
    label.setStyleSheet(
        "QLabel { color: #155724; background-color: #d4edda; font-size: 14px; font-weight: 500; }");
    label.adjustSize();
    const QImage image = label.grab().toImage();
    const QRgb background = image.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink.isEmpty() ? QImage() : image.copy(ink);
}

} // namespace

// Entry names come from the registry in any script. With the fonts the program sets up, a name in
// Chinese, Japanese or Korean must show its own glyphs, not empty boxes: every character draws
// something, unlike the box drawn for a code point that no font has, and different characters
// draw differently.
class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyApplicationIdentity(); }

    void cjkEntryNameRenders_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Simplified Chinese") << QString::fromUtf8("用记事本打开");
        QTest::newRow("Traditional Chinese") << QString::fromUtf8("以記事本開啟");
        QTest::newRow("Japanese") << QString::fromUtf8("メモ帳で開く");
        QTest::newRow("Korean") << QString::fromUtf8("메모장으로열기");
    }

    void cjkEntryNameRenders() {
        QFETCH(QString, name);
        const QImage missing = inkOf(QString(QChar(0x0378))); // unassigned: no font has it
        QList<QImage> glyphs;
        for (const QChar c : name) {
            const QImage glyph = inkOf(QString(c));
            QVERIFY2(!glyph.isNull(), qPrintable(QString("%1 draws nothing").arg(c)));
            QVERIFY2(glyph != missing, qPrintable(QString("%1 draws the missing-glyph box").arg(c)));
            for (int i = 0; i < glyphs.size(); ++i)
                QVERIFY2(name.at(i) == c || glyphs.at(i) != glyph,
                         qPrintable(QString("%1 and %2 draw the same").arg(name.at(i)).arg(c)));
            glyphs << glyph;
        }
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
