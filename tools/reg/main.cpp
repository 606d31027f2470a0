#include "RegTool.h"
#include "Sandbox.h"

#include <QCoreApplication>
#include <cstdio>

// The sandbox's `reg`: the same command line and exit codes as the system's tool, working on the
// hive in OLVEX_SANDBOX.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runRegTool(app.arguments().mid(1), in, out, err, sandbox::hivePath());
}
