#include "platform/ToolLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString platformToolProgram(const QString& name) {
    // Always an absolute path into our own folder: if the stand-in is missing the start fails,
    // which is far better than the host's program search finding its own "shutdown". Without an
    // application object Qt knows no executable folder, and a bare name must never come out.
    const QString dir = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir(dir).absoluteFilePath(name);
}
