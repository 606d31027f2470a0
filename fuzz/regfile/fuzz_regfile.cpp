// Feeds arbitrary bytes to the .reg parser. Whatever parses must write out and read back to the same
// tree; whatever does not must say why. The collecting parse, the merge and the scope check must agree
// with the direct load.
#include "RegParser.h"
#include "RegScope.h"
#include "RegTree.h"
#include "RegWriter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    regfile::KeyTree tree;
    regfile::ParseError error;
    const bool loaded = regfile::loadTree(bytes, &tree, &error);
    if (!loaded && error.message.isEmpty())
        std::abort(); // a refusal without a reason

    regfile::Document document;
    regfile::ParseError documentError;
    if (regfile::readDocument(bytes, &document, &documentError) != loaded)
        std::abort();
    if (loaded) {
        regfile::KeyTree merged;
        regfile::merge(merged, document);
        if (merged != tree)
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
