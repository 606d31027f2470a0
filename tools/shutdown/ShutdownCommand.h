#pragma once

#include "tools/reg/FileOps.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QTextStream;

// The sandbox's stand-in for the platform's shutdown tool. It keeps at most one pending plan, a file
// in the sandbox folder holding the due time, and answers the way the platform tool does. It never
// powers anything off.
namespace shutdowntool {

// The platform tool's own error numbers. A POSIX parent sees an exit status modulo 256.
enum ExitCode : int {
    Success = 0,
    Failure = 1, // no usable sandbox, or the plan could not be read or written
    InvalidParameter = 87,
    NoShutdownInProgress = 1116,
    ShutdownAlreadyScheduled = 1190,
};

inline constexpr const char* kPlanFileName = "shutdown.plan";
inline constexpr qint64 kDefaultDelaySeconds = 30;
inline constexpr qint64 kMaxDelaySeconds = 315360000; // ten years, the platform tool's own limit

// arguments: the command line without the program name. The platform's answers (conflict, nothing
// to abort) and every error go to err; success prints nothing. The plan is written through `files`;
// a plan that cannot be written or removed fails with the platform's text (a full disk, access
// denied) and leaves the old state.
int run(const QStringList& arguments, const QString& sandboxFolder, const QDateTime& now, QTextStream& out,
        QTextStream& err, FileOps& files = FileOps::system());

} // namespace shutdowntool
