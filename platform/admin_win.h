#pragma once

// Plain C++ (no Qt), so it can be compiled and checked on its own with a Windows cross compiler.
// True when the calling process's token is a member of the built-in Administrators group.
bool win32TokenIsAdministrator();
