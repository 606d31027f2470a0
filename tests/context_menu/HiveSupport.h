#pragma once

#include "CmTestSupport.h"
#include "ContextMenuTestSupport.h"
#include "regfile/RegTree.h"

#include <QTemporaryDir>

// A copy of the seed hive in a temporary sandbox that the real `reg` stand-in works on, and the
// hive reader the page scans it with.
class SandboxCopy {
public:
    SandboxCopy();
    ~SandboxCopy();
    QString hivePath() const;
    std::shared_ptr<RegistryReader> reader() const { return m_reader; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<RegistryReader> m_reader;
    QByteArray m_previous;
};

QString realRegTool();
QString seedHivePath();

// The hive file as a key tree; fails the calling test when it does not parse.
bool loadHive(const QString& path, regfile::KeyTree* tree);

// Same keys and values all the way down, whatever their order (an import appends restored keys
// after their former siblings).
bool sameIgnoringOrder(const regfile::Key& a, const regfile::Key& b, QString* difference);

// Whether the file is in the export form: UTF-16LE with a byte-order mark and the version 5 header.
bool isExportForm(const QByteArray& bytes);

// Every key of `original` with its values is still in `hive` or in a complete archive pair of
// `storage` (an export file beside an info file). The first missing key goes to `missing`.
bool nothingLost(const regfile::KeyTree& original, const QString& hivePath, const QString& storage,
                 QString* missing);
