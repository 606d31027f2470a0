#pragma once

#include <QString>

// Asks the operating system to put the file's contents on the storage device now, so a file the
// program relies on (an archive of a deleted registry key) survives a crash or power loss.
// False when the file cannot be opened or the device refuses.
bool syncFileToDisk(const QString& path);
