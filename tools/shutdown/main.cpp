#include "Sandbox.h"
#include "ShutdownCommand.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return shutdowntool::run(QCoreApplication::arguments().mid(1), sandbox::folder(),
                             QDateTime::currentDateTimeUtc(), out, err);
}
