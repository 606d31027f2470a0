#pragma once

#include <string>

// Plain C++ (no Qt), so the Qt-only Windows files that include it compile on any system.
// True when the key exists; fullPath begins with a root such as "HKEY_CLASSES_ROOT", parts joined
// by backslashes. Opens the key read-only and never creates it.
bool win32RegistryKeyExists(const std::wstring& fullPath);
