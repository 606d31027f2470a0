#include "platform/Sandbox.h"

// Windows talks to the real registry and tools: there is no sandbox to prepare.
namespace sandbox {
void prepare(const QString&) {}
QString folder() {
    return QString();
}
QString hivePath() {
    return QString();
}
} // namespace sandbox
