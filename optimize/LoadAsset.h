#pragma once

#include <QPixmap>
#include <QString>

// The image of that name in the figures folder of the root folder, or a null pixmap when it is
// missing or cannot be read as an image.
QPixmap loadAsset(const QString& fileName);
