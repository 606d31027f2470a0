#include "platform/Sandbox.h"
#include "tools/shutdown/ShutdownCommand.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <cstdio>

// No application object: a console call needs none, and its start-up would be paid on every call.
int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return shutdowntool::run(args, sandbox::folder(), QDateTime::currentDateTimeUtc(), out, err);
}
