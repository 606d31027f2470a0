#include "platform/HiveRegistryReader.h"
#include "platform/Sandbox.h"

#include <QFile>
#include <sys/stat.h>

// Without a Windows registry the program reads the sandbox hive that its `reg` stand-in changes.
std::shared_ptr<RegistryReader> createSystemRegistryReader() {
    return std::make_shared<HiveRegistryReader>(sandbox::hivePath());
}

// The inode changes with every rename over the hive, even within one tick of the clock.
QByteArray hiveFileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    const qint64 fields[] = {qint64(st.st_dev),         qint64(st.st_ino),          qint64(st.st_size),
                             qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec),
                             qint64(st.st_ctim.tv_nsec)};
    return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
}
