#pragma once

#include <QFileInfoList>
#include <QString>

// Where an outside program is installed: the default path when it exists, otherwise the first
// "<drive root><search folder>/<folderName>/<exeName>" that exists. Native separators; empty when
// nothing was found.
QString findAppPath(const QString& defaultPath, const QString& folderName, const QString& exeName);
// The same search over the given drive roots instead of the system's.
QString findAppPath(const QString& defaultPath, const QString& folderName, const QString& exeName,
                    const QFileInfoList& driveRoots);
