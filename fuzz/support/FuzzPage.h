#pragma once

// Shared set-up of the fuzz targets that drive the context-menu page: one offscreen application,
// a root folder of their own, and one page reused for every input (building its widgets costs far
// more than any single input's work).
#include "AppConfig.h"
#include "ContextMenuWidget.h"
#include "HiveRegistryReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzzpage {

inline void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// The program's root folder: figures/, rule.json and whatever else a target puts there.
inline const QString& rootFolder() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Offscreen application, silent messages, root folder with figures/ known to AppConfig.
inline void startApplication(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(silent);
    // Qt would otherwise make a runtime folder of its own in the shared temporary folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir(rootFolder()).filePath(QStringLiteral("runtime"));
        if (!QDir().mkpath(runtime) ||
            !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            std::abort();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    static QApplication app(*argc, *argv);
    if (rootFolder().isEmpty() || !QDir(rootFolder()).mkpath(QStringLiteral("figures")))
        std::abort();
    AppConfig::initializeFrom(rootFolder());
}

// The page over the given hive text, as an administrator, with a `reg` program that does not exist.
inline ContextMenuWidget* makePage(const QString& hiveText) {
    return new ContextMenuWidget(ContextMenuDeps{HiveRegistryReader::fromText(hiveText), [] { return true; },
                                                 QDir(rootFolder()).filePath(QStringLiteral("no-such-dir/reg"))});
}

} // namespace fuzzpage
