#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace regfile {

struct ScopeCheck {
    bool ok = false;
    QString error;
    // On success, the keys the file writes ([KEY] sections), root spelt out in full, in file order.
    QStringList keyPaths;
};

// Whether a .reg file may be imported on behalf of one registry key: the file must parse completely,
// change at least one key, and every key it creates, changes or deletes ([KEY] and [-KEY]) must be
// allowedKeyPath itself or lie below it, inside HKEY_CLASSES_ROOT ("HKCR" is accepted for it).
// Key names compare case-insensitively, whole component by component, so "...\Foo" does not
// admit "...\FooBar".
ScopeCheck checkFileScope(const QString& regFilePath, const QString& allowedKeyPath);
ScopeCheck checkScope(const QByteArray& regFileBytes, const QString& allowedKeyPath);

} // namespace regfile
