#include "platform/Sandbox.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

// The seed is a resource of this static library. Naming its initialiser here makes the linker keep
// it in every program that prepares a sandbox; otherwise nothing refers to it and it is dropped.
static void registerSeedResource() {
    Q_INIT_RESOURCE(sandbox_seed);
}

namespace sandbox {

QString folder() {
    return qEnvironmentVariable(kEnvironmentVariable);
}

QString hivePath() {
    const QString dir = folder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromLatin1(kHiveFileName));
}

void prepare(const QString& rootDir) {
    registerSeedResource();

    // Children may run in another working directory, so they are always given an absolute folder.
    QString dir = folder();
    dir = dir.isEmpty() ? QDir(rootDir).absoluteFilePath(QString::fromLatin1(kFolderName))
                        : QDir(dir).absolutePath();
    qputenv(kEnvironmentVariable, QFile::encodeName(dir));

    if (!QDir().mkpath(dir)) {
        qWarning() << "[Sandbox] Cannot create the sandbox folder" << dir;
        return;
    }
    const QString hive = hivePath();
    if (QFileInfo::exists(hive))
        return;
    QFile seed(QStringLiteral(":/sandbox/HKEY_CLASSES_ROOT.reg"));
    if (!seed.open(QIODevice::ReadOnly)) {
        qWarning() << "[Sandbox] No seed hive available for" << hive;
        return;
    }
    const QByteArray data = seed.readAll();
    QSaveFile out(hive);
    // Unbuffered: a write that runs out of room fails here, not in commit()'s flush, whose failure
    // Qt 6.4 ignores before renaming the short file into place.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(data) != data.size() ||
        !out.commit())
        qWarning() << "[Sandbox] Failed to seed the sandbox hive at" << hive << out.errorString();
}

} // namespace sandbox
