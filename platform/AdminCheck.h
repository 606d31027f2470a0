#pragma once

// True only when the running process may change HKEY_CLASSES_ROOT: on Windows, membership of the
// built-in Administrators group in the process token; elsewhere, an effective user id of 0.
// Any failure of the platform calls answers false.
bool isProcessAdministrator();
