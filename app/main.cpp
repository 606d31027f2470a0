#include "app/AppIdentity.h"
#include "app/InstanceLock.h"
#include "app/Olvex.h"
#include "config/AppConfig.h"
#include "platform/FontSubstitutes.h"
#include "platform/Sandbox.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    selectFontEngine();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);

    AppConfig::initialize();
    // Before anything touches the root folder or the log: a second program there must change nothing.
    InstanceLock instanceLock(AppConfig::getRootDir());
    if (!instanceLock.acquire())
        return 1;
    sandbox::prepare(AppConfig::getRootDir());
    applyApplicationIdentity();

    Olvex window;
    window.show();
    return app.exec();
}
