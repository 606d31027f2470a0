#pragma once

#include <QString>

// Where the program's data lives: the root folder that holds "figures" and "rule.json".
class AppConfig {
public:
    AppConfig() = delete;

    // Discovers the root folder from the executable's folder. Needs the application object.
    static void initialize();
    // The discovery itself, for a given executable folder.
    static void initializeFrom(const QString& executableDir);

    static QString getRootDir();
    static QString getAssetPath(const QString& fileName);
    static QString getRuleJsonPath();

private:
    static QString m_rootDir;
};
