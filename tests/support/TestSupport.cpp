/*
 * Provides test helpers around a temporary program root and Qt's log. LogCapture installs a
 * handler that appends every message, except two known platform notices, to a mutex-guarded list
 * at file scope, and restores the saved handler on destruction; the list and saved handler are
 * shared by all instances. TestRoot creates the root, points AppConfig at it and writes rule and
 * archive files there, stopping the test with qFatal when a write fails; writeFile creates folders
 * as needed and reports a partial write as failure.
 */
#include "TestSupport.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_logMutex;
QList<QPair<QtMsgType, QString>> g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The offscreen platform says this whenever a dialog opens; it is no message of the program.
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    // Qt's Windows code says this for every window it makes under Wine, where the call is a stub.
    if (message.startsWith(QLatin1String("EnableNonClientDpiScaling() failed")))
        return;
    // Messages can come from any thread, hence the lock around the append.
    QMutexLocker lock(&g_logMutex);
    g_logLines.append({type, message});
}

QLatin1String levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("debug");
    case QtInfoMsg:
        return QLatin1String("info");
    case QtWarningMsg:
        return QLatin1String("warning");
    case QtCriticalMsg:
        return QLatin1String("critical");
    case QtFatalMsg:
        return QLatin1String("fatal");
    }
    // Reached only for a value outside the listed cases; it reads as debug.
    return QLatin1String("debug");
}

} // namespace

LogCapture::LogCapture() {
    // Cleared first so lines from an earlier capture do not show in this one.
    clear();
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(g_previousHandler);
}

QList<QPair<QtMsgType, QString>> LogCapture::lines() const {
    QMutexLocker lock(&g_logMutex);
    // Returns a copy taken under the lock, so callers iterate without holding the mutex.
    return g_logLines;
}

QStringList LogCapture::texts() const {
    QStringList out;
    for (const auto& line : lines())
        out.append(levelName(line.first) + QLatin1String(": ") + line.second);
    return out;
}

int LogCapture::count(QtMsgType type, const QString& text) const {
    int n = 0;
    for (const auto& line : lines()) {
        // Both the level and the whole text must match; a substring does not count.
        if (line.first == type && line.second == text)
            ++n;
    }
    return n;
}

void LogCapture::clear() {
    QMutexLocker lock(&g_logMutex);
    g_logLines.clear();
}

TestRoot::TestRoot() {
    // The folder is made before AppConfig is initialized from the root, since the root is
    // recognized by it.
    QDir(m_dir.path()).mkpath(QStringLiteral("figures"));
    AppConfig::initializeFrom(m_dir.path());
}

void TestRoot::writeRules(const QByteArray& json) const {
    // qFatal ends the test run instead of returning a failure.
    if (!writeFile(ruleJsonPath(), json))
        qFatal("cannot write rule.json");
}

void TestRoot::makeStorage() const {
    QDir().mkpath(storage());
}

void TestRoot::writePair(const QString& baseName, const QString& infoText,
                         const QByteArray& regContent) const {
    makeStorage();
    QFile info(storage() + QLatin1Char('/') + baseName + QLatin1String(".txt"));
    if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write info file");
    info.write(infoText.toUtf8());
    // The .txt file is already written, so an empty regContent leaves it alone in the pair.
    if (regContent.isEmpty())
        return;
    QFile reg(storage() + QLatin1Char('/') + baseName + QLatin1String(".reg"));
    if (!reg.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write export file");
    reg.write(regContent);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate replaces any existing content; fewer bytes written than given counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
