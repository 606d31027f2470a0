#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

// rule.json is the user's own file: a write-back changes one value inside the document as read
// and never replaces a file it could not read and parse with one built from nothing.
enum class RuleFileWrite { Written, Missing, Unreadable, Unparsable, WriteFailed };

// Reads the file, applies `change` to its top-level object and writes the whole document back as
// indented JSON, atomically (the old file stays intact if anything fails).
// textMode selects platform line ends (CRLF on Windows) instead of bare line feeds.
RuleFileWrite updateRuleFile(const QString& path, const std::function<void(QJsonObject&)>& change,
                             bool textMode);
