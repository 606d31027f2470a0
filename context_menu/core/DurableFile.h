#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A file a later step relies on (an info file, rule.json) is only as good as what reads back from
// the disk: written atomically, flushed to the storage device, then read back and compared.
enum class FileMode { Binary, Text };

// False with a reason in *error when anything fell short; the file at `path` is then either as it
// was before or, when only the read-back failed, suspect (the caller decides what to remove).
bool writeDurably(const QString& path, const QByteArray& bytes, FileMode mode, QString* error);

// The signature of writeDurably, so tests can put a writer that runs out of space in its place.
using FileWriter =
    std::function<bool(const QString& path, const QByteArray& bytes, FileMode mode, QString* error)>;
