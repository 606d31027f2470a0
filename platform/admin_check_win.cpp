/*
 * The Windows definition delegates to the Qt-free token check.
 */
#include "platform/AdminCheck.h"
#include "platform/admin_win.h"

bool isProcessAdministrator() {
    return win32TokenIsAdministrator();
}
