/*
 * Implements a registry reader in which every key is empty: open returns a view with no child
 * groups and only empty values, so any scan through it finds no entries.
 */
#include "RegistryReader.h"

// Placeholder until the platform provides its registry reader: an empty registry.
namespace {

class EmptyKeyView : public RegistryKeyView {
public:
    QStringList childGroups() const override { return {}; }
    void beginGroup(const QString&) override {}
    void endGroup() override {}
    QString value(const QString&) const override { return {}; }
};

class EmptyRegistry : public RegistryReader {
public:
    std::unique_ptr<RegistryKeyView> open(const QString&) override {
        return std::make_unique<EmptyKeyView>();
    }
};

} // namespace

std::shared_ptr<RegistryReader> createSystemRegistryReader() {
    return std::make_shared<EmptyRegistry>();
}
