#pragma once

#include "platform/RegistryReader.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

// A registry held in memory: case-insensitive, case-preserving names, subkeys in insertion order.
class MapRegistry : public RegistryReader {
public:
    MapRegistry();
    void addKey(const QString& path);
    void setValue(const QString& keyPath, const QString& name, const QString& value); // "." = default
    void removeTree(const QString& path);
    bool hasKey(const QString& path) const;
    std::unique_ptr<RegistryKeyView> open(const QString& keyPath) override;

    struct Key {
        QStringList children;
        QHash<QString, QString> values; // lower-cased name -> value
    };
    QHash<QString, Key> keys; // lower-cased full path -> key
};
