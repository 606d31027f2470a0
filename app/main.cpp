#include "AppConfig.h"
#include "Olvex.h"
#include "Sandbox.h"
#include "build_settings.h"

#include <QApplication>
#include <QFont>

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);

    AppConfig::initialize();
    sandbox::prepare(AppConfig::getRootDir());

    QCoreApplication::setApplicationName(QStringLiteral("Olvex Toolkit"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(OLVEX_ORGANIZATION_DOMAIN));
    app.setProperty("FeedbackEmail", QVariant(QStringLiteral(OLVEX_FEEDBACK_EMAIL)));

    QFont font(QStringLiteral("Segoe UI"), 10);
    QApplication::setFont(font);

    Olvex window;
    window.show();
    return app.exec();
}
