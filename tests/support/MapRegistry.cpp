/*
 * Keeps an in-memory registry as a flat hash from lower-cased full key paths to keys, each holding
 * its subkey names in their first spelling and insertion order, and its values under lower-cased
 * names. addKey creates every missing ancestor along a backslash path and links each new key into
 * its parent's child list; setValue goes through addKey, so a value's key always exists.
 * removeTree erases a key with everything below it and unlinks it from its parent. Views from open
 * read the hash live through a pointer, so later changes show through them and the registry must
 * outlive them.
 */
#include "MapRegistry.h"

namespace {

// Resolves each lookup on every call against the opened path joined with the groups pushed since,
// lower-cased; nothing is cached.
class MapKeyView : public RegistryKeyView {
public:
    MapKeyView(const MapRegistry* registry, const QString& path) : m_registry(registry), m_path(path) {}

    QStringList childGroups() const override {
        const auto it = m_registry->keys.constFind(current().toLower());
        // A path with no key yields an empty list, not an error.
        return it == m_registry->keys.cend() ? QStringList() : it->children;
    }
    void beginGroup(const QString& name) override { m_groups.append(name); }
    // An endGroup with no group pushed is ignored, so the view never climbs above its opened path.
    void endGroup() override {
        if (!m_groups.isEmpty())
            m_groups.removeLast();
    }
    QString value(const QString& name) const override {
        const auto it = m_registry->keys.constFind(current().toLower());
        return it == m_registry->keys.cend() ? QString() : it->values.value(name.toLower());
    }

private:
    QString current() const {
        // With m_path "HKEY_CLASSES_ROOT" and groups ["txtfile", "shell"], this gives
        // "HKEY_CLASSES_ROOT\txtfile\shell".
        return m_groups.isEmpty() ? m_path : m_path + QLatin1Char('\\') + m_groups.join(QLatin1Char('\\'));
    }
    const MapRegistry* m_registry;
    QString m_path;
    QStringList m_groups;
};

} // namespace

// The root key exists from the start, so hasKey on it holds even before anything is added.
MapRegistry::MapRegistry() {
    addKey(QStringLiteral("HKEY_CLASSES_ROOT"));
}

void MapRegistry::addKey(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    QString current;
    for (const QString& part : parts) {
        const QString parent = current;
        // For "A\b\C" the loop visits "A", "A\b" and "A\b\C", appending each new one to its
        // parent's children in the spelling given here.
        current = current.isEmpty() ? part : current + QLatin1Char('\\') + part;
        // An existing key keeps its first spelling and position; a differently cased repeat adds
        // nothing.
        if (keys.contains(current.toLower()))
            continue;
        keys.insert(current.toLower(), Key());
        if (!parent.isEmpty())
            keys[parent.toLower()].children.append(part);
    }
}

void MapRegistry::setValue(const QString& keyPath, const QString& name, const QString& value) {
    addKey(keyPath);
    keys[keyPath.toLower()].values.insert(name.toLower(), value);
}

void MapRegistry::removeTree(const QString& path) {
    const QString lower = path.toLower();
    for (auto it = keys.begin(); it != keys.end();) {
        // The separator in the prefix test keeps a sibling such as "a\bc" when "a\b" is removed.
        if (it.key() == lower || it.key().startsWith(lower + QLatin1Char('\\')))
            it = keys.erase(it);
        else
            ++it;
    }
    const int cut = path.lastIndexOf(QLatin1Char('\\'));
    // A path with no backslash (cut -1) or starting with one (cut 0) has no parent entry to
    // unlink.
    if (cut > 0) {
        auto parent = keys.find(path.left(cut).toLower());
        if (parent != keys.end())
            parent->children.removeIf([&](const QString& child) {
                // Children keep their original case, so the unlink matches case-insensitively.
                return child.compare(path.mid(cut + 1), Qt::CaseInsensitive) == 0;
            });
    }
}

bool MapRegistry::hasKey(const QString& path) const {
    return keys.contains(path.toLower());
}

std::unique_ptr<RegistryKeyView> MapRegistry::open(const QString& keyPath) {
    return std::make_unique<MapKeyView>(this, keyPath);
}
