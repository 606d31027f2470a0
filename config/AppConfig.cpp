/*
 * Holds one process-wide AppPaths, set by initialize or initializeFrom and read by the static
 * getters. Before either has run, the getters see an empty root.
 */
#include "config/AppConfig.h"

#include <QCoreApplication>

AppPaths AppConfig::m_paths;

void AppConfig::initialize() {
    initializeFrom(QCoreApplication::applicationDirPath());
}

void AppConfig::initializeFrom(const QString& executableDir) {
    m_paths = AppPaths::discover(executableDir);
}

const AppPaths& AppConfig::paths() {
    return m_paths;
}

QString AppConfig::getRootDir() {
    return m_paths.rootDir();
}

QString AppConfig::getAssetPath(const QString& fileName) {
    return m_paths.assetPath(fileName);
}

QString AppConfig::getRuleJsonPath() {
    return m_paths.ruleJsonPath();
}
