#include "AppConfig.h"
#include "AppIdentity.h"
#include "FontSubstitutes.h"
#include "Olvex.h"
#include "Sandbox.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    selectFontEngine();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);

    AppConfig::initialize();
    sandbox::prepare(AppConfig::getRootDir());
    applyApplicationIdentity();

    Olvex window;
    window.show();
    return app.exec();
}
