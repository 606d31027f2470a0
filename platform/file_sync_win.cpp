/*
 * The Windows version opens the existing file and flushes it with FlushFileBuffers.
 */
#include "platform/FileSync.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

bool syncFileToDisk(const QString& path) {
    // FlushFileBuffers needs a handle with write access; nothing is written through it.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // OPEN_EXISTING makes a missing file fail here instead of being created, and the sharing modes
    // let other handles stay open.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool synced = FlushFileBuffers(file) != 0;
    // The handle is closed whatever the flush returned.
    return CloseHandle(file) != 0 && synced;
}
