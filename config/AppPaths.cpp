/*
 * Finds the program's root folder by probing for a "figures" folder, and builds the asset and
 * rule.json paths under that root.
 */
#include "config/AppPaths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

// Probes ".", ".." and "../.." in that order, so the nearest match wins. absolutePath of the probe
// is its parent folder, which cleanPath then resolves: /opt/app/bin/../figures becomes /opt/app.
AppPaths AppPaths::discover(const QString& executableDir) {
    for (const char* candidate : {".", "..", "../.."}) {
        const QString probe =
            executableDir + QLatin1Char('/') + QLatin1String(candidate) + QLatin1String("/figures");
        if (QDir(probe).exists()) {
            const AppPaths paths(QDir::cleanPath(QFileInfo(probe).absolutePath()));
            qDebug() << "[AppConfig] Project root discovered at:" << paths.rootDir();
            return paths;
        }
    }
    qWarning() << "[AppConfig] 'figures' folder not found. Defaulting root to:" << executableDir;
    return AppPaths(executableDir);
}

QString AppPaths::assetPath(const QString& fileName) const {
    return QDir(m_rootDir).filePath(QLatin1String("figures/") + fileName);
}

QString AppPaths::ruleJsonPath() const {
    return QDir(m_rootDir).filePath(QStringLiteral("rule.json"));
}
