/*
 * On non-Windows systems, registers faces with metrics close to Segoe UI as its substitutes.
 */
#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QStringList>

void installFontSubstitutes() {
    const QStringList closeMetrics = QStringList() << QStringLiteral("Liberation Sans")
                                                   << QStringLiteral("Arimo") << QStringLiteral("Arial");
    // Qt tries the substitutes in the listed order when Segoe UI itself is not installed.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"), closeMetrics);
}

// fontconfig and FreeType already; nothing to choose.
void selectFontEngine() {}
