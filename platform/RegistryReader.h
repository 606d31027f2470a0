#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Read-only view of one registry key, with the four operations the context menu scanner needs.
// A key that does not exist gives an empty view; nothing here ever reports an error.
class RegistryKeyView {
public:
    virtual ~RegistryKeyView() = default;
    // Names of the immediate subkeys of the current group, in the store's order.
    virtual QStringList childGroups() const = 0;
    virtual void beginGroup(const QString& name) = 0;
    virtual void endGroup() = 0;
    // A named value of the current group as text; "." is the default (unnamed) value.
    // Missing values read as empty text.
    virtual QString value(const QString& name) const = 0;
};

class RegistryReader {
public:
    virtual ~RegistryReader() = default;
    // keyPath is a full path with backslashes, beginning with "HKEY_CLASSES_ROOT".
    virtual std::unique_ptr<RegistryKeyView> open(const QString& keyPath) = 0;
    // Why the registry as a whole could not be read at the last open, in words for the user; empty
    // when it could. Single missing keys are no error.
    virtual QString readError() const { return QString(); }
};

// The registry of this face: the real one on Windows, the sandbox hive elsewhere.
std::shared_ptr<RegistryReader> createSystemRegistryReader();
