#pragma once

#include <QString>
#include <QtGlobal>

// The diagnostic log "debug.log" beside the executable. Once open, every message of the process
// goes there and only there.
void initLogger();
// initLogger() for a given file; the program always uses the executable's folder.
void initLoggerAt(const QString& path);
// Makes initLogger() open `path` instead, so tests of the window keep their log in a temporary
// folder. An empty path restores the default.
void setLogFilePathOverride(const QString& path);
void customMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
// Closes and forgets the log file; later messages are dropped.
void closeLogger();
