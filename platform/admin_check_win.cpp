#include "AdminCheck.h"
#include "admin_win.h"

bool isProcessAdministrator() { return win32TokenIsAdministrator(); }
