/*
 * Routes every Qt message of the process into one log file. initLogger takes the override path or
 * "debug.log" beside the executable. initLoggerAt empties the file and installs
 * customMessageHandler only if the open succeeds, so on failure messages keep Qt's default output.
 * The handler stamps each message with time and level and writes it under a mutex.
 */
#include "app/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

static QFile* g_logFile = nullptr;
static QString g_logPathOverride;

void setLogFilePathOverride(const QString& path) {
    g_logPathOverride = path;
}

void initLogger() {
    initLoggerAt(g_logPathOverride.isEmpty()
                     ? QCoreApplication::applicationDirPath() + QLatin1String("/debug.log")
                     : g_logPathOverride);
}

void initLoggerAt(const QString& path) {
    g_logFile = new QFile(path);
    if (g_logFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qInstallMessageHandler(customMessageHandler);
        qDebug() << "Logger initialized. Log file path:" << path;
    } else {
        qWarning() << "Failed to open log file at:" << path;
    }
}

void closeLogger() {
    if (!g_logFile)
        return;
    g_logFile->close();
    delete g_logFile;
    g_logFile = nullptr;
}

void customMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Q_UNUSED(context);
    // After closeLogger the handler stays installed but returns here, so messages are dropped
    // rather than written to a deleted file.
    if (!g_logFile || !g_logFile->isOpen())
        return;
    static QMutex mutex;
    QMutexLocker lock(&mutex);

    QTextStream out(g_logFile);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString tag;
    switch (type) {
    case QtDebugMsg:
        tag = QStringLiteral("[DEBUG]");
        break;
    case QtInfoMsg:
        // The trailing space pads the tag to seven characters, the same width as "[DEBUG]", so
        // messages line up in the file.
        tag = QStringLiteral("[INFO] ");
        break;
    case QtWarningMsg:
        tag = QStringLiteral("[WARN] ");
        break;
    case QtCriticalMsg:
        tag = QStringLiteral("[CRIT] ");
        break;
    case QtFatalMsg:
        tag = QStringLiteral("[FATAL]");
        break;
    }
    out << QStringLiteral("[%1] %2 %3").arg(stamp, tag, message) << Qt::endl;
}
