/*
 * Returns the tool name unchanged: a bare name, never an absolute path.
 */
#include "platform/ToolLocator.h"

QString platformToolProgram(const QString& name) {
    return name;
}
