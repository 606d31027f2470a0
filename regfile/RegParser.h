#pragma once

#include "regfile/RegTree.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace regfile {

enum class Format { Version5, Regedit4 };

struct ParseError {
    int line = 0; // 1-based; 0 when the fault concerns the file as a whole
    QString message;
    // "line 12: ..." (or the bare message for faults of the whole file).
    QString toString() const;
};

// Receives the contents of a .reg file in file order. A non-empty return stops the parse and
// becomes its error message.
class ParseHandler {
public:
    virtual ~ParseHandler() = default;
    // path is as written in the file, already checked to have no empty component.
    virtual QString keySection(QStringView path, bool remove) = 0;
    // name is empty for the default value; data is only meaningful when !remove.
    virtual QString valueLine(QStringView name, bool remove, quint32 type, QByteArray& data) = 0;
};

// Decodes (UTF-16LE/BE with byte-order mark, UTF-8 with or without one) and parses the bytes of
// a .reg file. The handler sees nothing after the first fault, but may already have seen the
// sections before it: callers that must not act on half a file collect first (Document) or build
// into a fresh tree.
bool parse(const QByteArray& bytes, ParseHandler& handler, ParseError* error, Format* format = nullptr);

// The operations of one file in order, so they can be checked and applied only once the whole file
// has parsed.
struct ValueChange {
    QString name;
    bool remove = false;
    quint32 type = TypeNone;
    QByteArray data;
};
struct KeyChange {
    QString path;
    bool remove = false;
    std::vector<ValueChange> values;
};
struct Document {
    Format format = Format::Version5;
    std::vector<KeyChange> keys;
};

// Parses a file from disk. The export form (UTF-16LE) is read in pieces of chunkBytes, so a large hive
// is never held in memory both as a file and as a tree; other encodings are read whole. Faults of
// reading are reported with line 0.
bool parseFile(const QString& path, ParseHandler& handler, ParseError* error, Format* format = nullptr,
               qint64 chunkBytes = 1 << 20);

bool readDocument(const QByteArray& bytes, Document* document, ParseError* error);

// Applies a document as an import does: creates keys, sets values, removes keys marked [-KEY] with
// their subtree and values marked "name"=-.
void merge(KeyTree& tree, const Document& document);

// Imports a file into `tree` as merge() does, without holding a second copy of it: a first pass
// checks that the whole file parses (and passes `check`, when given, which sees every key section),
// only then a second pass applies it. On failure the tree is unchanged.
bool mergeBytes(KeyTree& tree, const QByteArray& bytes, ParseError* error, ParseHandler* check = nullptr);

// Applies the sections of a file to `tree` as merge() does, in one pass: for text that is known to
// parse (a part of a hive the stand-in wrote). On failure the tree may hold part of the file.
bool mergeSections(KeyTree& tree, const QByteArray& bytes, ParseError* error);

// Parses a whole file into `tree` (replacing its contents). On failure the tree is left empty.
bool loadTree(const QByteArray& bytes, KeyTree* tree, ParseError* error);

// loadTree() over a file, read as parseFile() does.
bool loadTreeFile(const QString& path, KeyTree* tree, ParseError* error, qint64 chunkBytes = 1 << 20);

// Reads a regular file (after following links) from disk, refusing devices, pipes and folders, and
// files larger than maxBytes when that is not negative.
bool readFileBytes(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes = -1);

} // namespace regfile
