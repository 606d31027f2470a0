#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// A size x size square in the colour with a black rounded plate and the text in white on top.
QPixmap generateFallbackIcon(int size, const QString& text, const QColor& colour);
// The font generateFallbackIcon paints the text with.
QFont fallbackIconFont(int size, const QString& text);
