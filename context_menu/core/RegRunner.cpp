#include "context_menu/core/RegRunner.h"

#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QStringList>

bool ProcessRegRunner::runRegCommand(const QString& operation, const QString& primaryPath,
                                     const QString& secondaryPath) {
    QStringList arguments{operation, QDir::toNativeSeparators(primaryPath)};
    if (!secondaryPath.isEmpty())
        arguments << QDir::toNativeSeparators(secondaryPath);
    if (operation == QLatin1String("delete"))
        arguments << QStringLiteral("/f");
    else if (operation == QLatin1String("export"))
        arguments << QStringLiteral("/y");

    const int exitCode = QProcess::execute(m_program, arguments);
    if (exitCode == 0)
        return true;
    qWarning() << "[RegError] Command failed:" << operation << primaryPath << "ExitCode:" << exitCode;
    return false;
}
