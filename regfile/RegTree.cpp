/*
 * Holds an in-memory registry tree and converts between text and registry string data. Each key
 * owns its subkeys through unique_ptr, kept sorted by compareKeyNames, and keeps its values in the
 * order they were created. Lookups scan the entries directly while a key has at most
 * kIndexThreshold of them. Beyond that, an open-addressing hash index is built lazily in the
 * mutable members, extended on each insert, and dropped on each removal so the next lookup
 * rebuilds it. KeyTree hangs the root keys under an unnamed top node and resolves paths through
 * splitKeyPath, which spells root names out in full.
 */
#include "regfile/RegTree.h"

#include <QChar>
#include <QSysInfo>
#include <algorithm>
#include <cstring>

namespace regfile {

namespace {

// Case-insensitive hash consistent with QStringView::compare(..., Qt::CaseInsensitive), which
// folds whole code points. Used for value names.
struct FoldHash {
    // FNV-1a over case-folded code points. A surrogate pair is joined first so that it folds as
    // one code point, and a lone surrogate is folded and hashed as it stands.
    size_t operator()(QStringView s) const noexcept {
        size_t h = 1469598103934665603ull;
        const char16_t* p = s.utf16();
        const char16_t* end = p + s.size();
        while (p < end) {
            char32_t c = *p++;
            if (c < 0x80) {
                if (c >= 'A' && c <= 'Z')
                    c += 'a' - 'A';
            } else {
                if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
                    c = QChar::surrogateToUcs4(char16_t(c), *p++);
                c = QChar::toCaseFolded(c);
            }
            h = (h ^ c) * 1099511628211ull;
        }
        return h;
    }
};

// Key names are compared one UTF-16 unit at a time, each in lower case: the order in which the
// registry lists subkeys (so "_" comes before the letters).
inline char16_t foldUnit(char16_t c) {
    // ASCII takes the fast path. A unit whose lower case lies outside the BMP is kept unchanged,
    // so every folded result is still one unit.
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    const char32_t lower = QChar::toLower(char32_t(c));
    return lower <= 0xffff ? char16_t(lower) : c;
}

// Hashes the same folded units that compareKeyNames compares, so names it treats as equal always
// hash alike.
struct UnitFoldHash {
    size_t operator()(QStringView s) const noexcept {
        size_t h = 1469598103934665603ull;
        const char16_t* p = s.utf16();
        for (const char16_t* end = p + s.size(); p < end; ++p)
            h = (h ^ foldUnit(*p)) * 1099511628211ull;
        return h;
    }
};

// At most this many entries are scanned linearly; a lookup on a key with more entries builds the
// index.
constexpr size_t kIndexThreshold = 8;

// Simple case folding maps each code point to one code point of the same UTF-16 length, so names
// of different lengths never match.
bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    // The exact byte match settles the common same-case lookup without a case-insensitive compare.
    return std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * 2) == 0 ||
           a.compare(b, Qt::CaseInsensitive) == 0;
}

// Equality in the sense of compareKeyNames, which keeps it consistent with UnitFoldHash and the
// sorted subkey order.
bool sameKeyName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    if (a.isEmpty() || std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * 2) == 0)
        return true;
    return compareKeyNames(a, b) == 0;
}

// Name -> entry, open addressing without an allocation per entry; a key with tens of thousands
// of subkeys is common (the classes root itself). Entry is a position (values) or a key (subkeys).
template <typename Entry, typename Hash> class NameIndexT {
public:
    // Linear probing that stops at the first unused slot. It terminates because insert and rebuild
    // keep at most half the slots used. It needs a prior rebuild or insert, since an empty slot
    // vector has no mask. The stored 32-bit hash is compared before the name.
    template <typename NameOf, typename Same>
    Entry find(QStringView name, quint32 hash, NameOf nameOf, Same same, Entry none) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return none;
            if (slot.hash == hash && same(nameOf(slot.entry), name))
                return slot.entry;
        }
    }

    void insert(quint32 hash, Entry entry) {
        // Doubles the table before it would pass half full: 16 slots hold 8 entries, and the ninth
        // grows the table to 32.
        if (size_t(m_count + 1) * 2 > m_slots.size()) {
            // Grow from the stored hashes: no name is hashed twice.
            std::vector<Slot> old(std::max<size_t>(16, m_slots.size() * 2));
            old.swap(m_slots);
            for (const Slot& slot : old)
                if (slot.used)
                    place(slot.hash, slot.entry);
        }
        place(hash, entry);
        ++m_count;
    }

    template <typename NameOf>
    void rebuild(size_t count, Entry (*entryAt)(const void*, size_t), const void* owner, NameOf nameOf) {
        size_t slotCount = 16;
        while (slotCount < count * 2 + 2)
            slotCount *= 2;
        m_slots.assign(slotCount, Slot{});
        for (size_t i = 0; i < count; ++i) {
            const Entry entry = entryAt(owner, i);
            place(quint32(Hash()(nameOf(entry))), entry);
        }
        m_count = count;
    }

private:
    struct Slot {
        quint32 hash = 0;
        bool used = false;
        Entry entry{};
    };
    // Does not check for duplicates; callers insert only names that a lookup has just failed to
    // find.
    void place(quint32 hash, Entry entry) {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = Slot{hash, true, entry};
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace

// Subkeys are indexed by pointer, which survives the inserts in the middle that sorted order needs.
class SubkeyIndex : public NameIndexT<Key*, UnitFoldHash> {};
// Values are indexed by position, which shifts on erase; that is why removeValue drops the index
// instead of updating it.
class ValueIndex : public NameIndexT<int, FoldHash> {};

// Equal units skip folding. If every unit matches, the shorter name sorts first, so "ab" comes
// before "ABc".
int compareKeyNames(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == q[i])
            continue;
        const char16_t x = foldUnit(p[i]);
        const char16_t y = foldUnit(q[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareKeyPaths(const QStringList& a, const QStringList& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (const int c = compareKeyNames(a[i], b[i]))
            return c;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QByteArray stringData(QStringView text) {
    // Room for each unit plus the terminating NUL: "ab" gives the six bytes 61 00 62 00 00 00.
    QByteArray data(int((text.size() + 1) * 2), Qt::Uninitialized);
    char* out = data.data();
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        if (!text.isEmpty())
            std::memcpy(out, text.utf16(), size_t(text.size()) * 2);
        out[2 * text.size()] = 0;
        out[2 * text.size() + 1] = 0;
        return data;
    }
    // On a big-endian host each unit is written low byte first, so the data is UTF-16LE on any
    // host.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.utf16()[i];
        out[2 * i] = char(c & 0xff);
        out[2 * i + 1] = char(c >> 8);
    }
    out[2 * text.size()] = 0;
    out[2 * text.size() + 1] = 0;
    return data;
}

// Reads little-endian unit pairs whatever the host byte order.
static QString utf16FromBytes(const char* p, qsizetype units) {
    QString s(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = char16_t(uchar(p[2 * i]) | (uchar(p[2 * i + 1]) << 8));
    return s;
}

// An odd trailing byte is ignored, and data without a NUL gives its whole text.
QString stringFromData(const QByteArray& data) {
    const qsizetype units = data.size() / 2;
    const char* p = data.constData();
    qsizetype n = 0;
    while (n < units && (p[2 * n] != 0 || p[2 * n + 1] != 0))
        ++n;
    return utf16FromBytes(p, n);
}

// "a\0b\0\0" gives ["a","b"]. A last string without a terminator is still returned, but any
// strings after an empty one are dropped.
QStringList multiStringFromData(const QByteArray& data) {
    QStringList out;
    const qsizetype units = data.size() / 2;
    const char* p = data.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= units; ++i) {
        if (i == units || (p[2 * i] == 0 && p[2 * i + 1] == 0)) {
            if (i == start)
                break; // an empty string (or the end of the data) ends the list
            out.append(utf16FromBytes(p + 2 * start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Direct-mapped: a name that occurs once may push out a frequent one, which simply comes back the
// next time it is seen. Each slot costs one pointer-sized string header when empty.
constexpr size_t kNameCacheSlots = 4096;

NameCache::NameCache() : m_slots(kNameCacheSlots) {}

// The length and four sampled units pick a slot. The slot is replaced unless it holds exactly the
// same units, so names that differ only in case never share a slot's string.
QString NameCache::get(QStringView name) {
    if (name.isEmpty())
        return name.toString();
    // A few units and the length tell most names apart; the comparison below settles the rest.
    const char16_t* u = name.utf16();
    const qsizetype n = name.size();
    const quint32 h = (quint32(n) * 0x9e3779b1u) ^ (quint32(u[0]) * 0x85ebca6bu) ^
                      (quint32(u[n / 2]) * 0xc2b2ae35u) ^ (quint32(u[n - 1]) * 0x27d4eb2fu) ^
                      (quint32(u[(n * 3) / 4]) * 0x165667b1u);
    // Mixes the high bits down before masking, which relies on kNameCacheSlots being a power of
    // two.
    QString& slot = m_slots[(h ^ (h >> 15)) & (kNameCacheSlots - 1)];
    if (slot.size() != n || std::memcmp(slot.utf16(), u, size_t(n) * sizeof(char16_t)) != 0)
        slot = name.toString();
    return slot;
}

Key::Key(QString name, Key* parent) : m_name(std::move(name)), m_parent(parent) {}

Key::~Key() = default;

// The top node and root keys return their own name, with the top node giving an empty path. Deeper
// keys prepend the parent's path, so nothing above the root key appears.
QString Key::path() const {
    if (!m_parent || !m_parent->m_parent)
        return m_name;
    return m_parent->path() + QLatin1Char('\\') + m_name;
}

// hash is written only on the indexed path and stays 0 otherwise. The index is built lazily here,
// in a const method, through the mutable member.
Key* Key::findSubkey(QStringView name, quint32* hash) const {
    const size_t count = m_subkeys.size();
    if (count <= kIndexThreshold) {
        for (const auto& child : m_subkeys)
            if (sameKeyName(child->m_name, name))
                return child.get();
        return nullptr;
    }
    const auto nameOf = [](Key* key) { return QStringView(key->m_name); };
    if (!m_subkeyIndex) {
        m_subkeyIndex = std::make_unique<SubkeyIndex>();
        m_subkeyIndex->rebuild(
            count,
            [](const void* owner, size_t i) { return static_cast<const Key*>(owner)->m_subkeys[i].get(); },
            this, nameOf);
    }
    *hash = quint32(UnitFoldHash()(name));
    return m_subkeyIndex->find(name, *hash, nameOf, sameKeyName, static_cast<Key*>(nullptr));
}

// Same scheme as findSubkey, with positions as entries and code-point case folding as the
// equality.
int Key::valuePosition(QStringView name, quint32* hash) const {
    const size_t count = m_values.size();
    if (count <= kIndexThreshold) {
        for (size_t i = 0; i < count; ++i)
            if (sameName(m_values[i].name, name))
                return int(i);
        return -1;
    }
    const auto nameOf = [this](int i) { return QStringView(m_values[size_t(i)].name); };
    if (!m_valueIndex) {
        m_valueIndex = std::make_unique<ValueIndex>();
        m_valueIndex->rebuild(
            count, [](const void*, size_t i) { return int(i); }, this, nameOf);
    }
    *hash = quint32(FoldHash()(name));
    return m_valueIndex->find(name, *hash, nameOf, sameName, -1);
}

Key* Key::subkey(QStringView name) const {
    quint32 hash = 0;
    return findSubkey(name, &hash);
}

Key* Key::ensureSubkey(QStringView name) {
    return ensureSubkeyFrom(name, nullptr);
}

Key* Key::ensureSubkey(QStringView name, NameCache& names) {
    return ensureSubkeyFrom(name, &names);
}

// The lookup's hash is reused for the index insert. A zero hash may mean none was computed, so it
// is recomputed then.
Key* Key::ensureSubkeyFrom(QStringView name, NameCache* names) {
    quint32 hash = 0;
    if (Key* found = findSubkey(name, &hash))
        return found;
    if (m_subkeys.empty())
        m_subkeys.reserve(2); // most keys have one or two subkeys and values: skip the 1-2 growth
    auto created = std::make_unique<Key>(names ? names->get(name) : name.toString(), this);
    Key* key = created.get();
    // Files list subkeys in sorted order, so the new one nearly always goes last.
    auto at = m_subkeys.end();
    // Searches only when the new name sorts before the last one. With "a","c" present, "b" is
    // placed before "c" by lower_bound.
    if (!m_subkeys.empty() && compareKeyNames(m_subkeys.back()->m_name, name) > 0)
        at = std::lower_bound(
            m_subkeys.begin(), m_subkeys.end(), name,
            [](const std::unique_ptr<Key>& k, QStringView n) { return compareKeyNames(k->m_name, n) < 0; });
    m_subkeys.insert(at, std::move(created));
    if (m_subkeyIndex) {
        if (hash == 0)
            hash = quint32(UnitFoldHash()(name));
        // The move of later elements does not disturb the index, because its entries are Key
        // pointers, not positions.
        m_subkeyIndex->insert(hash, key);
    }
    return key;
}

bool Key::removeSubkey(QStringView name) {
    quint32 hash = 0;
    const Key* found = findSubkey(name, &hash);
    if (!found)
        return false;
    // Erasing the unique_ptr destroys the whole subtree. The index has no tombstones, so it is
    // discarded.
    m_subkeys.erase(std::find_if(m_subkeys.begin(), m_subkeys.end(),
                                 [found](const std::unique_ptr<Key>& k) { return k.get() == found; }));
    m_subkeyIndex.reset(); // rebuilt on the next lookup
    return true;
}

const Value* Key::value(QStringView name) const {
    quint32 hash = 0;
    const int pos = valuePosition(name, &hash);
    return pos < 0 ? nullptr : &m_values[size_t(pos)];
}

void Key::setValue(QStringView name, quint32 type, QByteArray data) {
    setValueFrom(name, type, std::move(data), nullptr);
}

void Key::setValue(QStringView name, quint32 type, QByteArray data, NameCache& names) {
    setValueFrom(name, type, std::move(data), &names);
}

// An existing value keeps its position and the case of its stored name; only its type and data
// change. A new value is appended, and its index entry is its last position.
void Key::setValueFrom(QStringView name, quint32 type, QByteArray data, NameCache* names) {
    quint32 hash = 0;
    const int pos = valuePosition(name, &hash);
    if (pos >= 0) {
        Value& v = m_values[size_t(pos)];
        v.type = type;
        v.data = std::move(data);
        return;
    }
    if (m_values.empty())
        m_values.reserve(2);
    m_values.push_back(Value{names ? names->get(name) : name.toString(), type, std::move(data)});
    if (m_valueIndex)
        m_valueIndex->insert(hash, int(m_values.size() - 1));
}

bool Key::removeValue(QStringView name) {
    quint32 hash = 0;
    const int pos = valuePosition(name, &hash);
    if (pos < 0)
        return false;
    // Erasing shifts later positions, which would make the index's entries stale.
    m_values.erase(m_values.begin() + pos);
    m_valueIndex.reset();
    return true;
}

// Value equality compares names with exact case, and subkeys are compared position by position, so
// order matters too.
bool Key::sameContent(const Key& other) const {
    if (m_values != other.m_values || m_subkeys.size() != other.m_subkeys.size())
        return false;
    for (size_t i = 0; i < m_subkeys.size(); ++i) {
        const Key& a = *m_subkeys[i];
        const Key& b = *other.m_subkeys[i];
        if (a.m_name != b.m_name || !a.sameContent(b))
            return false;
    }
    return true;
}

void Key::clear() {
    m_subkeys.clear();
    m_values.clear();
    m_subkeyIndex.reset();
    m_valueIndex.reset();
}

// Merges into target rather than replacing its content. Entries already there survive, and names
// matched case-insensitively keep the target's case.
void Key::copyContentTo(Key& target) const {
    for (const Value& v : m_values)
        target.setValue(v.name, v.type, v.data);
    for (const auto& child : m_subkeys)
        child->copyContentTo(*target.ensureSubkey(child->m_name));
}

// Accepts either form in any case: "hkcu" and "Hkey_Current_User" both give "HKEY_CURRENT_USER".
QString canonicalRootName(QStringView name) {
    static const struct {
        const char* shortName;
        const char* longName;
    } roots[] = {
        {"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"},   {"HKLM", "HKEY_LOCAL_MACHINE"},
        {"HKU", "HKEY_USERS"},         {"HKCC", "HKEY_CURRENT_CONFIG"},
    };
    for (const auto& r : roots) {
        if (name.compare(QLatin1String(r.shortName), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(r.longName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(r.longName);
    }
    return name.toString();
}

// A leading, trailing or doubled backslash makes an empty component and so fails. On failure,
// components may hold the parts read so far.
bool splitKeyPath(QStringView path, QStringList* components) {
    components->clear();
    if (path.isEmpty())
        return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == QLatin1Char('\\')) {
            if (i == start)
                return false;
            const QStringView part = path.mid(start, i - start);
            // Only the first component is canonicalized; later ones keep their case.
            components->append(components->isEmpty() ? canonicalRootName(part) : part.toString());
            start = i + 1;
        }
    }
    return true;
}

KeyTree::KeyTree() : m_top(std::make_unique<Key>(QString(), nullptr)) {}

Key* KeyTree::find(QStringView path) const {
    QStringList parts;
    if (!splitKeyPath(path, &parts))
        return nullptr;
    const Key* key = m_top.get();
    for (const QString& part : parts) {
        key = key->subkey(part);
        if (!key)
            return nullptr;
    }
    return const_cast<Key*>(key);
}

// Creates every missing component. Because the root name is canonicalized, "HKCR\x" and
// "HKEY_CLASSES_ROOT\x" reach the same key.
Key* KeyTree::createPath(QStringView path) {
    QStringList parts;
    if (!splitKeyPath(path, &parts))
        return nullptr;
    Key* key = m_top.get();
    for (const QString& part : parts)
        key = key->ensureSubkey(part);
    return key;
}

// A found key always has a parent (the top node at least), so root keys can be deleted too. The
// name is looked up again in the parent.
bool KeyTree::deleteSubtree(QStringView path) {
    Key* key = find(path);
    return key && key->parent()->removeSubkey(key->name());
}

} // namespace regfile
