#pragma once

#include "RegTree.h"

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

bool readDocument(const QByteArray& bytes, Document* document, ParseError* error);

// Applies a document as an import does: creates keys, sets values, removes keys marked [-KEY] with
// their subtree and values marked "name"=-.
void merge(KeyTree& tree, const Document& document);

// Parses a whole file into `tree` (replacing its contents). On failure the tree is left empty.
bool loadTree(const QByteArray& bytes, KeyTree* tree, ParseError* error);

// Reads a file from disk; a file that cannot be read is reported as a fault of the whole file.
bool readFileBytes(const QString& path, QByteArray* bytes, QString* error);

} // namespace regfile
