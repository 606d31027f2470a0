/*
 * Sets the application's name, version, organization and domain, and stores the feedback address
 * as the "FeedbackEmail" property that the main window's footer reads. Then it installs font
 * substitutes and sets the default font; it needs the application object to exist.
 */
#include "app/AppIdentity.h"

#include "build_settings.h"
#include "platform/FontSubstitutes.h"

#include <QApplication>
#include <QFont>

void applyApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Olvex Toolkit"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(OLVEX_ORGANIZATION_DOMAIN));
    qApp->setProperty("FeedbackEmail", QVariant(QStringLiteral(OLVEX_FEEDBACK_EMAIL)));
    installFontSubstitutes();
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));
}
