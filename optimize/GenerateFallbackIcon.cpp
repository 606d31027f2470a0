#include "GenerateFallbackIcon.h"

#include <QPainter>

QFont fallbackIconFont(int size, const QString& text) {
    const int pointSize = text.length() <= 10 ? static_cast<int>(size * 0.12) : static_cast<int>(size * 0.1);
    return QFont(QStringLiteral("Segoe UI"), pointSize, QFont::Bold, false);
}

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
    painter.setFont(fallbackIconFont(size, text));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    painter.end();
    return pixmap;
}
