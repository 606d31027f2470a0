// Feeds arbitrary bytes to the .reg parser. Whatever parses must write out and read back to the same
// tree; whatever does not must say why and change nothing. Reading the bytes from a file in pieces,
// the collecting parse, the merges and the scope check must agree with the direct load.
#include "regfile/RegParser.h"
#include "regfile/RegScope.h"
#include "regfile/RegTree.h"
#include "regfile/RegWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
// One scratch file in a folder of our own, rewritten for every input.
const QString& scratchFile() {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.reg"));
    return path;
}

regfile::KeyTree seeded() {
    regfile::KeyTree tree;
    tree.createPath(u"HKEY_CLASSES_ROOT\\Existing")
        ->setValue(u"", regfile::TypeString, regfile::stringData(u"x"));
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    regfile::KeyTree tree;
    regfile::ParseError error;
    const bool loaded = regfile::loadTree(bytes, &tree, &error);
    if (!loaded && error.message.isEmpty())
        std::abort(); // a refusal without a reason

    // Reading the same bytes from a file in small pieces must give exactly the same outcome.
    QFile file(scratchFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    regfile::KeyTree pieces;
    regfile::ParseError piecesError;
    if (regfile::loadTreeFile(scratchFile(), &pieces, &piecesError, 2 + qint64(size % 7)) != loaded ||
        pieces != tree || piecesError.line != error.line)
        std::abort();

    regfile::Document document;
    if (regfile::readDocument(bytes, &document, &error) != loaded)
        std::abort();
    regfile::KeyTree twoPass = seeded();
    if (regfile::mergeBytes(twoPass, bytes, &error) != loaded)
        std::abort();
    if (!loaded) {
        if (twoPass != seeded())
            std::abort(); // a failed import changed the tree
    } else {
        regfile::KeyTree merged;
        regfile::merge(merged, document);
        if (merged != tree)
            std::abort();
        regfile::KeyTree mergedOntoSeed = seeded();
        regfile::merge(mergedOntoSeed, document);
        if (mergedOntoSeed != twoPass)
            std::abort();

        const QByteArray written = regfile::exportBytes(tree);
        regfile::KeyTree reread;
        if (!regfile::loadTree(written, &reread, &error) || reread != tree)
            std::abort(); // the writer lost or changed something
        if (regfile::exportBytes(reread) != written)
            std::abort();
    }
    const regfile::ScopeCheck scope =
        regfile::checkScope(bytes, QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Foo"));
    if (scope.ok && !loaded)
        std::abort(); // a file that does not parse must never pass the check
    return 0;
}
