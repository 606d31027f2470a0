#pragma once

#include <QSet>
#include <QString>

// Two spellings of one storage folder: compared after cleaning, without regard to letter case.
bool isSameFolder(const QString& a, const QString& b);

// Discards the storage folder that a relocation leaves behind. Only what is provably redundant goes:
// an archive pair X.txt + X.reg is removed when the info file names a key under HKEY_CLASSES_ROOT,
// X is the base name the program gives that key, the export file parses and touches nothing but
// that key and its subkeys, and the key is in the registry (activeKeys, lower-cased), so the export
// is not the only copy of a deleted key. Everything else stays, and so does the folder unless it is
// empty afterwards. Nothing at all is touched when the folder is the new one or contains it.
void disposeOfStorageFolder(const QString& oldFolder, const QString& newFolder,
                            const QSet<QString>& activeKeys);
