#pragma once

#include "context_menu/core/ItemKeyMap.h"

#include <QString>

class IndirectStringResolver;
class NameFilter;
class RegistryReader;

// Finds the Explorer context-menu entries present in the registry: shell verbs and shell extension
// handlers under HKEY_CLASSES_ROOT, named and filtered by a NameFilter. Reads only. Names that are
// references into a library's string table ("@file,-id") are resolved first when `strings` can;
// the filter hides the ones it cannot.
class MenuScanner {
public:
    // Menu texts longer than this are cut and marked with "...".
    static constexpr int kMaxNameLength = 256;

    MenuScanner(RegistryReader& registry, const NameFilter& filter,
                const IndirectStringResolver* strings = nullptr)
        : m_registry(registry), m_filter(filter), m_strings(strings) {}

    // Walks every place where entries live and appends them to `items`.
    void scanActiveRegistry(ItemKeyMap& items) const;
    void scanShellVerbs(const QString& shellPath, ItemKeyMap& items) const;
    void scanShellExHandlers(const QString& handlersPath, ItemKeyMap& items) const;
    // A class identifier in braces becomes the class's registered name; anything else is returned as is.
    QString resolveClsidName(const QString& keyName) const;
    // Whether a key name is a class identifier in braces, "{...}".
    static bool isClsid(const QString& keyName);

private:
    // The text a reference stands for, or `name` itself when it is none or cannot be resolved.
    QString resolveIndirect(const QString& name) const;

    RegistryReader& m_registry;
    const NameFilter& m_filter;
    const IndirectStringResolver* m_strings;
};
