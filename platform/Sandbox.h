#pragma once

#include <QString>

// The Windows sandbox of non-Windows builds: a folder "sandbox" in the root folder holding the
// registry hive "HKEY_CLASSES_ROOT.reg". The stand-in tools find it through OLVEX_SANDBOX.
namespace sandbox {

inline constexpr const char* kEnvironmentVariable = "OLVEX_SANDBOX";
inline constexpr const char* kFolderName = "sandbox";
inline constexpr const char* kHiveFileName = "HKEY_CLASSES_ROOT.reg";

// Seeds the sandbox of rootDir on first start (never overwrites an existing hive) and exports
// OLVEX_SANDBOX for the child processes of this program. Does nothing on Windows.
void prepare(const QString& rootDir);

// The sandbox folder that the program and its stand-ins use: OLVEX_SANDBOX when set.
QString folder();
QString hivePath();

} // namespace sandbox
