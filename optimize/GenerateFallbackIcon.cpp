#include "optimize/GenerateFallbackIcon.h"

#include <QFontMetricsF>
#include <QPainter>

QFont fallbackIconFont(int size, const QString& text) {
    const int pointSize = text.length() <= 10 ? static_cast<int>(size * 0.12) : static_cast<int>(size * 0.1);
    return QFont(QStringLiteral("Segoe UI"), pointSize, QFont::Bold, false);
}

namespace {

// The sizes above suit the font the icons were drawn for; a stand-in face can be wider, so the text
// steps down until its box, centred on the square as it is drawn, lies inside the plate.
QFont fontFittingPlate(const QPainter& painter, int size, const QString& text, const QRectF& plate) {
    QFont font = fallbackIconFont(size, text);
    if (text.isEmpty())
        return font;
    const QRectF room = plate.adjusted(2, 2, -2, -2);
    const QRectF square(0, 0, size, size);
    for (qreal points = font.pointSizeF(); points > 1; points -= 0.5) {
        font.setPointSizeF(points);
        const QRectF box = QFontMetricsF(font, painter.device()).boundingRect(square, Qt::AlignCenter, text);
        if (box.left() >= room.left() && box.right() <= room.right() && box.top() >= room.top() &&
            box.bottom() <= room.bottom())
            break;
    }
    return font;
}

} // namespace

QPixmap generateFallbackIcon(int size, const QString& text, const QColor& colour) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    const int margin = static_cast<int>(size * 0.08);
    const int top = static_cast<int>(size * 0.25);
    const QRectF plate(margin, top, size - 2 * margin, static_cast<int>(size - (top + size * 0.12)));
    painter.drawRoundedRect(plate, 6.0, 6.0, Qt::AbsoluteSize);

    painter.setPen(Qt::white);
    painter.setFont(fontFittingPlate(painter, size, text, plate));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    painter.end();
    return pixmap;
}
