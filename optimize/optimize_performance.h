#pragma once

#include <QColor>
#include <QFileInfoList>
#include <QFont>
#include <QPixmap>
#include <QString>

// The image of that name in the figures folder of the root folder, or a null pixmap when it is
// missing or cannot be read as an image.
QPixmap loadAsset(const QString& fileName);

// A size x size square in the colour with a black rounded plate and the text in white on top.
QPixmap generateFallbackIcon(int size, const QString& text, const QColor& colour);
// The font generateFallbackIcon paints the text with.
QFont fallbackIconFont(int size, const QString& text);

// Where an outside program is installed: the default path when it exists, otherwise the first
// "<drive root><search folder>/<folderName>/<exeName>" that exists. Native separators; empty when
// nothing was found.
QString findAppPath(const QString& defaultPath, const QString& folderName, const QString& exeName);
// The same search over the given drive roots instead of the system's.
QString findAppPath(const QString& defaultPath, const QString& folderName, const QString& exeName,
                    const QFileInfoList& driveRoots);
