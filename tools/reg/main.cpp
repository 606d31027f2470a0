#include "platform/Sandbox.h"
#include "tools/reg/RegTool.h"

#include <QFile>
#include <cstdio>

// The sandbox's `reg`: the same command line and exit codes as the system's tool, working on the
// hive in OLVEX_SANDBOX. No application object: a console call needs none, and each call is one
// process, so its start-up cost is paid on every registry change.
int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runRegTool(args, in, out, err, sandbox::hivePath());
}
