/*
 * Finds the program's root folder once and hands out paths inside it. initializeFrom tries the
 * executable folder, then its parent, then its grandparent, and keeps the first that holds a
 * "figures" folder; if none does, it keeps the executable folder and warns. The getters only join
 * names onto that stored root, so they belong after initialize or initializeFrom.
 */
#include "AppConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

QString AppConfig::m_rootDir;

void AppConfig::initialize() { initializeFrom(QCoreApplication::applicationDirPath()); }

void AppConfig::initializeFrom(const QString& executableDir) {
    for (const char* candidate : {".", "..", "../.."}) {
        const QString probe = executableDir + QLatin1Char('/') + QLatin1String(candidate) + QLatin1String("/figures");
        if (QDir(probe).exists()) {
            // absolutePath() drops the final "figures", leaving the folder that holds it: from
            // /a/b/bin with "..", the probe /a/b/bin/../figures gives the root /a/b.
            m_rootDir = QDir::cleanPath(QFileInfo(probe).absolutePath());
            qDebug() << "[AppConfig] Project root discovered at:" << m_rootDir;
            return;
        }
    }
    m_rootDir = executableDir;
    qWarning() << "[AppConfig] 'figures' folder not found. Defaulting root to:" << m_rootDir;
}

QString AppConfig::getRootDir() { return m_rootDir; }

QString AppConfig::getAssetPath(const QString& fileName) {
    return QDir(m_rootDir).filePath(QLatin1String("figures/") + fileName);
}

QString AppConfig::getRuleJsonPath() { return QDir(m_rootDir).filePath(QStringLiteral("rule.json")); }
