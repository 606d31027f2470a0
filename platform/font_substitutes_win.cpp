#include "FontSubstitutes.h"

void installFontSubstitutes() {}
