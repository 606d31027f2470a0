#pragma once

#include <QByteArray>
#include <QString>

class RegistryReader;

// Whether an export file is the whole of a registry key, so the key may be deleted: it parses, it
// touches nothing but the key and its subkeys, it ends as a finished export does (a blank line after
// the last key), and it holds every subkey the registry has under the key right now. A file cut
// short by a full disk fails one of these, whatever the tool that wrote it reported.
bool isCompleteExport(const QByteArray& bytes, const QString& keyPath, RegistryReader& registry,
                      QString* why);
