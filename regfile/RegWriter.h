#pragma once

#include "regfile/RegTree.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace regfile {

// The export form: UTF-16LE with a byte-order mark, CRLF line ends, the header line
// "Windows Registry Editor Version 5.00" and a blank line, then each key as "[full path]" followed by
// its values and a blank line, subkeys depth-first in stored (the registry's enumeration) order.
//
// Writes `key` (its path taken from the tree it belongs to) with its whole subtree.
bool writeExport(const Key& key, QIODevice& device, QString* error = nullptr);
// Writes every root key of the tree, with an empty tree giving just the header.
bool writeExport(const KeyTree& tree, QIODevice& device, QString* error = nullptr);

QByteArray exportBytes(const Key& key);
QByteArray exportBytes(const KeyTree& tree);

// The sections of `key` alone (withSubtree false) or of its whole subtree, in the export form but
// without byte-order mark and header: what a hive holds for that key, as UTF-16LE bytes.
QByteArray sectionBytes(const Key& key, bool withSubtree);

// One value line (without the line end) as the export form writes it, continuation lines included.
QString valueLineText(const Value& value);

} // namespace regfile
