#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace regfile {

// Registry value types, numbered as the registry numbers them.
enum ValueType : quint32 {
    TypeNone = 0,
    TypeString = 1,
    TypeExpandString = 2,
    TypeBinary = 3,
    TypeDword = 4,
    TypeDwordBigEndian = 5,
    TypeLink = 6,
    TypeMultiString = 7,
    TypeResourceList = 8,
    TypeFullResourceDescriptor = 9,
    TypeResourceRequirementsList = 10,
    TypeQword = 11,
};

// One value with its raw data exactly as the registry stores it: strings are UTF-16LE with their
// terminating NUL. An empty name is the key's default value.
struct Value {
    QString name;
    quint32 type = TypeNone;
    QByteArray data;

    bool operator==(const Value& other) const {
        return type == other.type && name == other.name && data == other.data;
    }
    bool operator!=(const Value& other) const { return !(*this == other); }
};

// REG_SZ data for text: UTF-16LE plus the terminating NUL.
QByteArray stringData(QStringView text);
// The text of string-typed data, up to the first NUL; empty for data that is not UTF-16.
QString stringFromData(const QByteArray& data);
// The strings of REG_MULTI_SZ data.
QStringList multiStringFromData(const QByteArray& data);

class SubkeyIndex;
class ValueIndex;

// Orders key names the way the registry enumerates subkeys: UTF-16 unit by unit, each unit in lower
// case, a name before every longer name it begins. Zero means the same key name (case-insensitive).
// So "A_B" comes before "aA": "_" sorts before the letters.
int compareKeyNames(QStringView a, QStringView b);
// Key paths component by component with compareKeyNames, a key before the keys below it: the order
// of the sections of an exported file.
int compareKeyPaths(const QStringList& a, const QStringList& b);

// Hands out one shared copy of names that repeat across a tree ("DefaultIcon", "ThreadingModel"),
// so a loader does not allocate them again for every key. Remembers a bounded number of names.
class NameCache {
public:
    NameCache();
    QString get(QStringView name);

private:
    std::vector<QString> m_slots;
};

// A registry key: names compare case-insensitively and keep their case. Subkeys are kept in the
// registry's enumeration order (compareKeyNames), so a key that is deleted and imported again comes
// back in its old place; values keep the order in which they were created.
class Key {
public:
    Key(QString name, Key* parent);
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    const QString& name() const { return m_name; }
    Key* parent() const { return m_parent; }
    // The full path from the root of the tree, components joined by backslashes.
    QString path() const;

    const std::vector<std::unique_ptr<Key>>& subkeys() const { return m_subkeys; }
    Key* subkey(QStringView name) const;
    // The subkey of that name, created in its sorted place when missing.
    Key* ensureSubkey(QStringView name);
    // The same, taking the name of a new subkey from `names`.
    Key* ensureSubkey(QStringView name, NameCache& names);
    // Removes the subkey with its whole subtree; false when there is none.
    bool removeSubkey(QStringView name);

    const std::vector<Value>& values() const { return m_values; }
    const Value* value(QStringView name) const;
    // Sets a value; an existing value of that name keeps its place and the case of its name.
    void setValue(QStringView name, quint32 type, QByteArray data);
    // The same, taking the name of a new value from `names`.
    void setValue(QStringView name, quint32 type, QByteArray data, NameCache& names);
    bool removeValue(QStringView name);

    // Same names (exact case), values and subkeys, in the same order, all the way down.
    bool sameContent(const Key& other) const;
    // Drops every value and subkey.
    void clear();
    // Deep copy of this key's content into `target` (which keeps its own name).
    void copyContentTo(Key& target) const;

private:
    // hash is set when the lookup went through the index, for a following insert.
    Key* findSubkey(QStringView name, quint32* hash) const;
    int valuePosition(QStringView name, quint32* hash) const;
    Key* ensureSubkeyFrom(QStringView name, NameCache* names);
    void setValueFrom(QStringView name, quint32 type, QByteArray data, NameCache* names);

    QString m_name;
    Key* m_parent;
    std::vector<std::unique_ptr<Key>> m_subkeys;
    std::vector<Value> m_values;
    // Built once a key has many entries, so a group of tens of thousands of subkeys stays fast.
    mutable std::unique_ptr<SubkeyIndex> m_subkeyIndex;
    mutable std::unique_ptr<ValueIndex> m_valueIndex;
};

// Splits "HKEY_CLASSES_ROOT\a\b" into its components and spells the root key out in full
// ("HKCR" becomes "HKEY_CLASSES_ROOT"). Returns false for an empty path or an empty component.
bool splitKeyPath(QStringView path, QStringList* components);
// The full upper-case name of a root key or of its short form ("HKCR"); the input unchanged
// when it names no known root key.
QString canonicalRootName(QStringView name);

// A forest of root keys (HKEY_CLASSES_ROOT, ...), each with its subtree.
class KeyTree {
public:
    KeyTree();

    // The invisible node whose subkeys are the root keys.
    Key& top() { return *m_top; }
    const Key& top() const { return *m_top; }

    void clear() { m_top->clear(); }
    Key* find(QStringView path) const;
    Key* createPath(QStringView path);
    bool deleteSubtree(QStringView path);

    bool operator==(const KeyTree& other) const { return m_top->sameContent(*other.m_top); }
    bool operator!=(const KeyTree& other) const { return !(*this == other); }

private:
    std::unique_ptr<Key> m_top; // on the heap, so keys keep their parent when the tree moves
};

} // namespace regfile
