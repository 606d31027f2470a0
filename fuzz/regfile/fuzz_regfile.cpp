// Feeds arbitrary bytes to the .reg parser. Whatever parses must write out and read back to the same
// tree; whatever does not must say why and change nothing. The collecting parse, the merges and the
// scope check must agree with the direct load.
#include "RegParser.h"
#include "RegScope.h"
#include "RegTree.h"
#include "RegWriter.h"

#include <cstdint>
#include <cstdlib>

namespace {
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
