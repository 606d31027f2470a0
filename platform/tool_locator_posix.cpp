#include "ToolLocator.h"

#include <QCoreApplication>
#include <QDir>

QString platformToolProgram(const QString& name) {
    // Always an absolute path into our own folder: if the stand-in is missing the start fails,
    // which is far better than the host's program search finding its own "shutdown".
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}
