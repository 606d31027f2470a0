/*
 * On POSIX systems only an effective user id of 0 counts as administrator.
 */
#include "platform/AdminCheck.h"

#include <unistd.h>

bool isProcessAdministrator() {
    return geteuid() == 0;
}
