#include "HiveRegistryReader.h"
#include "RegistryReader.h"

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

class NativeRegistryReader : public RegistryReader {
public:
    std::unique_ptr<RegistryKeyView> open(const QString& keyPath) override {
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
