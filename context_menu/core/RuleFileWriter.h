#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

// rule.json is the user's own file: a write-back changes one value inside the document as read
// and never replaces a file it could not read and parse with one built from nothing.
enum class RuleFileWrite { Written, Missing, Unreadable, Unparsable, WriteFailed };

// The outcome in words for the user ("rule.json does not exist", ...); empty for Written.
QString describe(RuleFileWrite result);

// Which line ends a write-back uses: the folder picker and the Block List write platform line ends
// (CRLF on Windows), the storage folder's auto-discovery bare line feeds.
enum class LineEnds { Platform, LineFeed };

// Reads the file, applies `change` to its top-level object and writes the whole document back as
// indented JSON, atomically (the old file stays intact if anything fails).
RuleFileWrite updateRuleFile(const QString& path, const std::function<void(QJsonObject&)>& change,
                             LineEnds lineEnds);

// The two values the program writes back: "config"."disabled_folder" and
// "filtering"."force_keep_keywords".
RuleFileWrite recordDisabledFolder(const QString& path, const QString& folder, LineEnds lineEnds);
RuleFileWrite recordForceKeepKeywords(const QString& path, const QStringList& keywords);
