#pragma once

#include "RegTree.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace regfile {

// The export form: UTF-16LE with a byte-order mark, CRLF line ends, the header line
// "Windows Registry Editor Version 5.00" and a blank line, then each key as "[full path]" followed by
// its values and a blank line, subkeys depth-first in stored order.
//
// Writes `key` (its path taken from the tree it belongs to) with its whole subtree.
bool writeExport(const Key& key, QIODevice& device, QString* error = nullptr);
// Writes every root key of the tree, with an empty tree giving just the header.
bool writeExport(const KeyTree& tree, QIODevice& device, QString* error = nullptr);

QByteArray exportBytes(const Key& key);
QByteArray exportBytes(const KeyTree& tree);

// One value line (without the line end) as the export form writes it, continuation lines included.
QString valueLineText(const Value& value);

} // namespace regfile
