// Checks the Windows Administrators-group test on its own, without Qt: built with a Windows cross
// compiler and run under a Windows API layer, whose default user is an administrator.
#include "admin_win.h"

#include <cstdio>

int main() {
    const bool member = win32TokenIsAdministrator();
    std::printf("Administrators group: %s\n", member ? "member" : "not a member");
    return member ? 0 : 1;
}
