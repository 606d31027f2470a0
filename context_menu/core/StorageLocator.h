#pragma once

#include <QString>

// Where the storage folder is, decided at every show of the page: the configured folder (or the
// root folder's "disabled") when it exists, else a folder of the same name in the root folder that
// holds nothing but archive files (then recorded in rule.json).
struct StorageLocation {
    enum class Problem { None, UnexpectedFiles, Missing };

    QString path; // the folder in use; the expected one when none was found
    bool valid = false;
    Problem problem = Problem::None;
    QString folderName; // the expected folder's last component, named in the error dialogs

    QString dialogTitle() const;
    QString dialogText() const;
};

class StorageLocator {
public:
    StorageLocator(const QString& rootDir, const QString& ruleJsonPath)
        : m_rootDir(rootDir), m_ruleJsonPath(ruleJsonPath) {}

    // configuredFolder: "config"."disabled_folder" as last settled, empty for the default.
    StorageLocation findDisabledFolder(const QString& configuredFolder) const;
    // The folder used before any show settles it.
    QString defaultFolder(const QString& configuredFolder) const;

private:
    QString m_rootDir;
    QString m_ruleJsonPath;
};
