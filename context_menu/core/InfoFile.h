#pragma once

#include <QByteArray>
#include <QString>

class QFileInfo;

// The info file of an archive pair: line 1 the key path, line 2 the display name, UTF-8, one line
// break written in text mode and none after line 2.
struct InfoFile {
    // Larger info files are none of ours: the scan and the pair look-ups pass them over.
    static constexpr qint64 kMaxSize = 1048576;
    static constexpr int kMaxLineLength = 2048;

    QString keyPath;
    QString name;

    // Both lines, each cut at kMaxLineLength and trimmed; false when the file does not open.
    static bool read(const QString& path, InfoFile* info);
    // read(), for a file within kMaxSize only.
    static bool readIfSmall(const QFileInfo& file, InfoFile* info);
    // The bytes of an info file as written (text mode turns the line break into CRLF on Windows).
    static QByteArray contents(const QString& keyPath, const QString& displayName);
};
