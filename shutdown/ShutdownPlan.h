#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The shutdown the page scheduled, kept in a file of the root folder so that a restarted program
// still shows it. The file holds the due time in UTC (ISO 8601) and nothing else.
namespace shutdownplan {

inline constexpr const char* kFileName = "shutdown_plan.txt";

// The plan file of a root folder; empty when the root folder is unknown, so nothing is kept.
QString pathIn(const QString& rootDir);

// The due time stored at path; nothing when the file is absent, unreadable or holds no valid time.
std::optional<QDateTime> load(const QString& path);
// Replaces the file in one step: the old plan or the new one, never a torn file. False, with the
// reason in *error, when any step fails; nothing is left behind then.
bool save(const QString& path, const QDateTime& due, QString* error);
// Removes the file; false, with the reason in *error, when it is still there.
bool clear(const QString& path, QString* error);

} // namespace shutdownplan
