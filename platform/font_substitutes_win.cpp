#include "platform/FontSubstitutes.h"

#include <QByteArray>
#include <QtGlobal>

void installFontSubstitutes() {}

// Qt 6.4's GDI font engine trusts GetOutlineTextMetrics without checking it: for a font with a
// character map but only bitmap glyphs (colour emoji fonts such as Noto Color Emoji) the call fills
// nothing and the engine reads a name offset from uninitialised heap. Reaching such a font as the
// fallback of an emoji label killed the program at start. The FreeType engine reads these fonts.
// An explicit platform choice of the user is left alone.
void selectFontEngine() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=freetype"));
}
