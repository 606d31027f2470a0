#include "platform/HiveRegistryReader.h"
#include "platform/RegistryReader.h"
#include "platform/registry_key_win.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

namespace {

// The registry itself, through the settings object in native format, used read-only.
class NativeKeyView : public RegistryKeyView {
public:
    explicit NativeKeyView(const QString& keyPath) : m_settings(keyPath, QSettings::NativeFormat) {}

    QStringList childGroups() const override { return m_settings.childGroups(); }
    void beginGroup(const QString& name) override { m_settings.beginGroup(name); }
    void endGroup() override { m_settings.endGroup(); }
    QString value(const QString& name) const override { return m_settings.value(name).toString(); }

private:
    mutable QSettings m_settings;
};

class AbsentKeyView : public RegistryKeyView {
public:
    QStringList childGroups() const override { return QStringList(); }
    void beginGroup(const QString&) override {}
    void endGroup() override {}
    QString value(const QString&) const override { return QString(); }
};

class NativeRegistryReader : public RegistryReader {
public:
    std::unique_ptr<RegistryKeyView> open(const QString& keyPath) override {
        // The settings object opens its key for writing and creates it when it is missing, which an
        // elevated process can: a mere scan would leave empty keys behind in the user's registry.
        if (!win32RegistryKeyExists(keyPath.toStdWString()))
            return std::make_unique<AbsentKeyView>();
        return std::make_unique<NativeKeyView>(keyPath);
    }
};

} // namespace

std::shared_ptr<RegistryReader> createSystemRegistryReader() {
    return std::make_shared<NativeRegistryReader>();
}

// Hive files are only read in tests on this face; size and time stamps are enough there.
QByteArray hiveFileStamp(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    return QByteArray::number(info.size()) + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
           QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
}
