/*
 * Tells whether a registry key exists by splitting the path at its first backslash into a root
 * name and a subkey, then trying to open it read-only.
 */
#include "platform/registry_key_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

bool win32RegistryKeyExists(const std::wstring& fullPath) {
    const std::wstring::size_type slash = fullPath.find(L'\\');
    const std::wstring rootName = fullPath.substr(0, slash);
    // A bare root name gives an empty subkey, which opens the root itself.
    const std::wstring subKey = slash == std::wstring::npos ? std::wstring() : fullPath.substr(slash + 1);
    HKEY root = nullptr;
    // Only these four full root names are known; any other root, including abbreviations such as
    // HKCR, answers false.
    if (rootName == L"HKEY_CLASSES_ROOT")
        root = HKEY_CLASSES_ROOT;
    else if (rootName == L"HKEY_CURRENT_USER")
        root = HKEY_CURRENT_USER;
    else if (rootName == L"HKEY_LOCAL_MACHINE")
        root = HKEY_LOCAL_MACHINE;
    else if (rootName == L"HKEY_USERS")
        root = HKEY_USERS;
    else
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The handle only served the test, so it is closed at once.
    RegCloseKey(key);
    return true;
}
