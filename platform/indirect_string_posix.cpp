#include "platform/IndirectString.h"

#include <QDebug>
#include <QFile>

static void registerSeedResource() {
    Q_INIT_RESOURCE(sandbox_seed);
}

// The sandbox has no libraries to load texts from: the texts its seed hive refers to ship with it.
std::shared_ptr<IndirectStringResolver> createSystemIndirectStringResolver() {
    registerSeedResource();
    QFile table(QStringLiteral(":/sandbox/indirect_strings.txt"));
    if (!table.open(QIODevice::ReadOnly))
        qWarning() << "[Sandbox] No table of indirect strings available";
    return std::make_shared<TableIndirectStringResolver>(QString::fromUtf8(table.readAll()));
}
