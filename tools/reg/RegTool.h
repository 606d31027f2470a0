#pragma once

#include "tools/reg/FileOps.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// The `reg` console tool of the sandbox: "export KEY FILE [/y]", "delete KEY [/f]" and
// "import FILE" on the hive at hivePath, with the messages and exit codes of the system's tool
// (0 on success, 1 on any failure). Answers to confirmation prompts are read from `in`; no answer
// refuses. args are the command-line arguments without the program name. Files are written through
// `files`.
int runRegTool(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err,
               const QString& hivePath, FileOps& files = FileOps::system());
