#include "platform/admin_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Checks with plain Win32 calls whether the caller's token belongs to the built-in Administrators
// group.
bool win32TokenIsAdministrator() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administratorsGroup = nullptr;
    BOOL isMember = FALSE;
    // Builds the well-known Administrators SID; if that allocation fails, isMember stays FALSE.
    if (AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &administratorsGroup)) {
        // A null token handle makes CheckTokenMembership use the caller's own token; a failed
        // check counts as not a member.
        if (!CheckTokenMembership(nullptr, administratorsGroup, &isMember))
            isMember = FALSE;
        FreeSid(administratorsGroup);
    }
    return isMember != FALSE;
}
