#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Collects the log messages written while it lives (the message handler is process-wide, so one
// capture at a time).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<QPair<QtMsgType, QString>> lines() const;
    // The same lines as "<level>: <message>", level one of debug, info, warning, critical, fatal.
    QStringList texts() const;
    bool contains(const QString& text) const { return texts().contains(text); }
    bool has(QtMsgType type, const QString& text) const { return count(type, text) > 0; }
    int count(QtMsgType type, const QString& text) const;
    void clear();
};

// A root folder of the program in a temporary directory, with "figures" so that it is found as
// the root, and AppConfig pointed at it; "disabled" is the page's default storage folder.
class TestRoot {
public:
    TestRoot();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString ruleJsonPath() const { return filePath(QStringLiteral("rule.json")); }
    QString storage() const { return filePath(QStringLiteral("disabled")); }
    void writeRules(const QByteArray& json) const;
    void makeStorage() const;
    // Writes an archive pair into the storage folder; regContent empty = no export file.
    void writePair(const QString& baseName, const QString& infoText, const QByteArray& regContent) const;

private:
    QTemporaryDir m_dir;
};

// Writes a file, creating its folders; false when it could not be written whole.
bool writeFile(const QString& path, const QByteArray& bytes);
