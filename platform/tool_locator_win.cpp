#include "ToolLocator.h"

QString platformToolProgram(const QString& name) { return name; }
