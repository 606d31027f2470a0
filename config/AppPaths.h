#pragma once

#include <QString>

// Where the program's data lives: the root folder that holds "figures" and "rule.json", and the
// paths derived from it. A plain value, so pages and tests can be handed any root they like.
class AppPaths {
public:
    AppPaths() = default;
    explicit AppPaths(const QString& rootDir) : m_rootDir(rootDir) {}

    // Looks for "figures" beside the executable, then one and two levels up; logs what it found.
    // Falls back to the executable's folder.
    static AppPaths discover(const QString& executableDir);

    bool isEmpty() const { return m_rootDir.isEmpty(); }
    QString rootDir() const { return m_rootDir; }
    QString assetPath(const QString& fileName) const;
    QString ruleJsonPath() const;

private:
    QString m_rootDir;
};
