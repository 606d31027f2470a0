#pragma once

#include "config/AppPaths.h"

#include <QString>

// The program-wide root folder, fixed once at start. Pages take their paths from their dependency
// structs; these getters are the defaults those structs fall back to.
class AppConfig {
public:
    AppConfig() = delete;

    // Discovers the root folder from the executable's folder. Needs the application object.
    static void initialize();
    // The discovery itself, for a given executable folder.
    static void initializeFrom(const QString& executableDir);

    static const AppPaths& paths();
    static QString getRootDir();
    static QString getAssetPath(const QString& fileName);
    static QString getRuleJsonPath();

private:
    static AppPaths m_paths;
};
