#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

namespace sandbox {

QString folder() { return qEnvironmentVariable(kEnvironmentVariable); }

QString hivePath() {
    const QString dir = folder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromLatin1(kHiveFileName));
}

void prepare(const QString& rootDir) {
    QString dir = folder();
    if (dir.isEmpty()) {
        dir = QDir(rootDir).filePath(QString::fromLatin1(kFolderName));
        qputenv(kEnvironmentVariable, QFile::encodeName(dir));
    }
    QDir().mkpath(dir);
    const QString hive = QDir(dir).filePath(QString::fromLatin1(kHiveFileName));
    if (QFileInfo::exists(hive))
        return;
    QFile seed(QStringLiteral(":/sandbox/HKEY_CLASSES_ROOT.reg"));
    if (!seed.open(QIODevice::ReadOnly)) {
        qWarning() << "[Sandbox] No seed hive available for" << hive;
        return;
    }
    QSaveFile out(hive);
    if (!out.open(QIODevice::WriteOnly) || out.write(seed.readAll()) < 0 || !out.commit())
        qWarning() << "[Sandbox] Failed to seed the sandbox hive at" << hive;
}

} // namespace sandbox
