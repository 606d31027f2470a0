/*
 * Builds a ContextMenuWidget for tests over the given registry, with a fixed admin answer copied
 * from the options and the tools folder's reg used when no reg program is given.
 */
#include "ContextMenuTestSupport.h"

#include <QDir>

std::unique_ptr<ContextMenuWidget> makePage(const std::shared_ptr<RegistryReader>& registry,
                                            const PageOptions& options) {
    ContextMenuDeps deps;
    deps.registry = registry;
    const bool admin = options.admin;
    deps.isAdmin = [admin] { return admin; };
    deps.regProgram = options.regProgram.isEmpty()
                          ? QDir(QStringLiteral(OLVEX_TOOLS_DIR)).filePath(QStringLiteral("reg"))
                          : options.regProgram;
    return std::make_unique<ContextMenuWidget>(deps);
}
