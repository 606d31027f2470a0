/*
 * Loads an image by name from AppConfig's asset path, turning a missing or unreadable file into a
 * null pixmap.
 */
#include "optimize/LoadAsset.h"

#include "config/AppConfig.h"

#include <QFileInfo>

QPixmap loadAsset(const QString& fileName) {
    const QString path = AppConfig::getAssetPath(fileName);
    if (!QFileInfo::exists(path))
        return QPixmap();
    const QPixmap pixmap(path);
    if (pixmap.isNull())
        return QPixmap();
    return pixmap;
}
