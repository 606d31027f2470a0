/*
 * Runs one `reg` command per call as a blocking child process, building its arguments from the
 * operation and the paths. It keeps the exit code so that lastError() can later put the most
 * recent outcome into words for the user.
 */
#include "context_menu/core/RegRunner.h"

#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QStringList>

bool ProcessRegRunner::runRegCommand(const QString& operation, const QString& primaryPath,
                                     const QString& secondaryPath) {
    // `reg` expects backslash paths, so forward slashes in either path are turned into native
    // separators.
    QStringList arguments{operation, QDir::toNativeSeparators(primaryPath)};
    if (!secondaryPath.isEmpty())
        arguments << QDir::toNativeSeparators(secondaryPath);
    // Without /f or /y, `reg` asks before deleting a key or overwriting an export file, and a
    // child process has nobody to answer.
    if (operation == QLatin1String("delete"))
        arguments << QStringLiteral("/f");
    else if (operation == QLatin1String("export"))
        arguments << QStringLiteral("/y");

    const int exitCode = QProcess::execute(m_program, arguments);
    // The code is stored even on success, so lastError() always describes the latest command.
    m_lastExitCode = exitCode;
    if (exitCode == 0)
        return true;
    qWarning() << "[RegError] Command failed:" << operation << primaryPath << "ExitCode:" << exitCode;
    return false;
}

QString ProcessRegRunner::lastError() const {
    // QProcess::execute answers -2 for a program that cannot be started and -1 for one that crashed.
    if (m_lastExitCode == -2)
        return QStringLiteral("the registry tool \"reg\" could not be started");
    if (m_lastExitCode == -1)
        return QStringLiteral("the registry tool \"reg\" crashed");
    return QStringLiteral("the registry tool \"reg\" failed with exit code %1").arg(m_lastExitCode);
}
