#pragma once

#include "platform/RegistryReader.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace regfile {
class KeyTree;
}

// A registry reader over a hive kept as a .reg file. The file is read again whenever it changed on
// disk since the last load (size or time stamps), so every rescan sees what the `reg` stand-in did.
// A hive that does not parse leaves the last good contents in place (empty before the first one).
class HiveRegistryReader : public RegistryReader {
public:
    explicit HiveRegistryReader(const QString& hivePath);
    ~HiveRegistryReader() override;

    // A reader over fixed .reg text (for tests); never reloads.
    static std::shared_ptr<HiveRegistryReader> fromText(const QString& regText);

    std::unique_ptr<RegistryKeyView> open(const QString& keyPath) override;
    QString readError() const override { return m_error; }

private:
    HiveRegistryReader();
    void reloadIfChanged();

    QString m_path;
    std::shared_ptr<const regfile::KeyTree> m_tree;
    bool m_seen = false;
    QByteArray m_stamp;
    QString m_error;
};

// Identity, size and time stamps of a file, compared to notice any replacement of the hive; empty
// when the file does not exist. Implemented per face.
QByteArray hiveFileStamp(const QString& path);
