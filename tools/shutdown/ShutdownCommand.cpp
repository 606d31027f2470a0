/*
 * Parses the command line into a Request, then, while holding a lock file beside the plan, reads
 * the due time stored in the plan file of the sandbox folder and acts on it. Abort removes the
 * plan, and schedule writes a new due time. A plan counts as pending only while its due time is
 * later than `now`, so an expired or unparsable plan is treated as no plan. Errors go to err with
 * an ExitCode. Write failures are mapped from errno to the platform's texts by failWrite.
 */
#include "tools/shutdown/ShutdownCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace shutdowntool {
namespace {

// Each text ends with the platform's number in parentheses, the same value run returns as the exit
// code beside it.
const char* const kAlreadyScheduled = "A system shutdown has already been scheduled.(1190)";
const char* const kNothingToAbort =
    "Unable to abort the system shutdown because no shutdown was in progress.(1116)";

// No message of our own may contain the words the caller looks for in the platform's answers.
const char* const kUsage = "Usage: shutdown -s [-t seconds] | -a\n"
                           "  -s          schedule a shutdown of this (sandboxed) computer\n"
                           "  -t seconds  delay before the shutdown, 0 to 315360000; 30 when left out\n"
                           "  -a          abort the pending shutdown\n"
                           "Options may also begin with \"/\" and are not case sensitive.\n";

// Starts as a schedule with the 30-second default; parse sets the action from the options seen and
// sets the delay only when -t is given.
struct Request {
    enum class Action { Schedule, Abort } action = Action::Schedule;
    qint64 delaySeconds = kDefaultDelaySeconds;
};

// Accepts only 1 to 9 ASCII digits, so signs, spaces and empty text fail and the value always fits
// before the range check. For example, "315360001" passes the length check but exceeds
// kMaxDelaySeconds.
std::optional<qint64> parseDelay(const QString& text) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 seconds = text.toLongLong();
    if (seconds > kMaxDelaySeconds)
        return std::nullopt;
    return seconds;
}

// An option is exactly two characters, "-" or "/" plus s, a or t in either case, and each may
// appear once. For example, "/S -t 60" gives Schedule with 60 s, while "-t 60" alone fails with no
// action and "-a -t 5" fails as a combination.
std::optional<Request> parse(const QStringList& arguments, QString* problem) {
    bool schedule = false, abort = false, delay = false;
    Request request;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool isOption = argument.size() == 2 &&
                              (argument.at(0) == QLatin1Char('-') || argument.at(0) == QLatin1Char('/'));
        const QChar option = isOption ? argument.at(1).toLower() : QChar();
        bool* seen = option == QLatin1Char('s')   ? &schedule
                     : option == QLatin1Char('a') ? &abort
                     : option == QLatin1Char('t') ? &delay
                                                  : nullptr;
        if (!seen) {
            *problem = QStringLiteral("invalid option \"%1\"").arg(argument);
            return std::nullopt;
        }
        if (*seen) {
            *problem = QStringLiteral("option \"%1\" given twice").arg(argument);
            return std::nullopt;
        }
        *seen = true;
        if (option == QLatin1Char('t')) {
            const auto seconds = i + 1 < arguments.size() ? parseDelay(arguments.at(i + 1)) : std::nullopt;
            if (!seconds) {
                *problem = QStringLiteral("\"%1\" needs a number of seconds from 0 to %2")
                               .arg(argument)
                               .arg(kMaxDelaySeconds);
                return std::nullopt;
            }
            request.delaySeconds = *seconds;
            // Skips the number just consumed so it is not read as an option.
            ++i;
        }
    }
    if (abort && (schedule || delay)) {
        *problem = QStringLiteral("-a cannot be combined with other options");
        return std::nullopt;
    }
    if (!abort && !schedule) {
        *problem = QStringLiteral("no action given: use -s to schedule or -a to abort");
        return std::nullopt;
    }
    request.action = abort ? Request::Action::Abort : Request::Action::Schedule;
    return request;
}

// The due time of the plan on disk; nothing when there is no plan or the file holds no valid time.
std::optional<QDateTime> readPlan(const QString& path, bool* readFailed) {
    *readFailed = false;
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *readFailed = true;
        return std::nullopt;
    }
    // The newline that run writes after the time is removed by trimmed(). An invalid time returns
    // nothing while readFailed stays false, so a damaged plan reads as no plan.
    const QDateTime due =
        QDateTime::fromString(QString::fromLatin1(file.readAll()).trimmed(), Qt::ISODateWithMs);
    if (!due.isValid())
        return std::nullopt;
    return due;
}

int fail(QTextStream& err, const QString& message) {
    err << "shutdown: " << message << '\n';
    return Failure;
}

// The platform's own texts for a full disk and a refused write; anything else in our words.
int failWrite(QTextStream& err, int error, const QString& message) {
    // Any error number not listed, including 0, falls back to the caller's own message behind the
    // "shutdown: " prefix.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        err << "There is not enough space on the disk.(112)\n";
        return Failure;
    case EACCES:
    case EPERM:
    case EROFS:
        err << "Access is denied.(5)\n";
        return Failure;
    default:
        return fail(err, message);
    }
}

} // namespace

int run(const QStringList& arguments, const QString& sandboxFolder, const QDateTime& now, QTextStream& out,
        QTextStream& err, FileOps& files) {
    Q_UNUSED(out); // success is silent, as on the platform
    QString problem;
    const auto request = parse(arguments, &problem);
    if (!request) {
        // Parse errors print the reason with the platform's "(87)" and then the usage text, and
        // exit with 87.
        err << "shutdown: " << problem << ". (87)\n" << kUsage;
        return InvalidParameter;
    }
    if (sandboxFolder.isEmpty())
        return fail(err,
                    QStringLiteral("OLVEX_SANDBOX is not set; it must name the sandbox folder that keeps "
                                   "the pending plan."));
    if (!QFileInfo(sandboxFolder).isDir())
        return fail(err, QStringLiteral("the sandbox folder \"%1\" does not exist.").arg(sandboxFolder));

    const QDir dir(sandboxFolder);
    const QString planPath = dir.filePath(QString::fromLatin1(kPlanFileName));

    // Reading the plan and acting on it is one step: two stand-ins at once never both schedule.
    QLockFile lock(planPath + QStringLiteral(".lock"));
    // Waits up to ten seconds. The lock is held until `lock` is destroyed at return, so the read
    // and the following write or removal happen under it.
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::PermissionError)
            return failWrite(err, EACCES, QString());
        if (lock.error() == QLockFile::UnknownError)
            return fail(err,
                        QStringLiteral("cannot create the lock file of the plan in \"%1\".").arg(planPath));
        return fail(err, QStringLiteral("the plan in \"%1\" is locked by another process.").arg(planPath));
    }

    bool readFailed = false;
    const auto due = readPlan(planPath, &readFailed);
    if (readFailed)
        return fail(err, QStringLiteral("cannot read the plan \"%1\".").arg(planPath));
    // A due time equal to now is already past.
    const bool pending = due && *due > now;

    if (request->action == Request::Action::Abort) {
        if (!pending) {
            // The result of the removal is ignored; the answer is 1116 either way.
            QFile::remove(planPath); // an expired or damaged plan is nothing to keep
            err << kNothingToAbort << '\n';
            return NoShutdownInProgress;
        }
        // unlink is called directly so that errno tells failWrite why the removal failed.
        if (::unlink(QFile::encodeName(planPath).constData()) != 0)
            return failWrite(err, errno, QStringLiteral("cannot remove the plan \"%1\".").arg(planPath));
        return Success;
    }

    if (pending) {
        err << kAlreadyScheduled << '\n';
        return ShutdownAlreadyScheduled;
    }
    AtomicFile file(files);
    const QByteArray content =
        now.toUTC().addSecs(request->delaySeconds).toString(Qt::ISODateWithMs).toLatin1() + '\n';
    if (!file.open(planPath) || !file.write(content) || !file.commit())
        return failWrite(
            err, file.error(),
            QStringLiteral("cannot record the plan in \"%1\": %2").arg(planPath, file.errorString()));
    return Success;
}

} // namespace shutdowntool
