#include "RegTree.h"

#include <QChar>
#include <cstring>
#include <unordered_map>

namespace regfile {

namespace {

// Case-insensitive hash consistent with QStringView::compare(..., Qt::CaseInsensitive), which
// folds whole code points.
struct FoldHash {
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

struct FoldEqual {
    bool operator()(QStringView a, QStringView b) const noexcept {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

constexpr size_t kIndexThreshold = 8;

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Name -> position; the views point into the names held by the key, which never change.
class NameIndex {
public:
    std::unordered_map<QStringView, int, FoldHash, FoldEqual> map;
};

QByteArray stringData(QStringView text) {
    QByteArray data(int((text.size() + 1) * 2), Qt::Uninitialized);
    char* out = data.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.utf16()[i];
        out[2 * i] = char(c & 0xff);
        out[2 * i + 1] = char(c >> 8);
    }
    out[2 * text.size()] = 0;
    out[2 * text.size() + 1] = 0;
    return data;
}

static QString utf16FromBytes(const char* p, qsizetype units) {
    QString s(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = char16_t(uchar(p[2 * i]) | (uchar(p[2 * i + 1]) << 8));
    return s;
}

QString stringFromData(const QByteArray& data) {
    const qsizetype units = data.size() / 2;
    const char* p = data.constData();
    qsizetype n = 0;
    while (n < units && (p[2 * n] != 0 || p[2 * n + 1] != 0))
        ++n;
    return utf16FromBytes(p, n);
}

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

Key::Key(QString name, Key* parent) : m_name(std::move(name)), m_parent(parent) {}

Key::~Key() = default;

QString Key::path() const {
    if (!m_parent || !m_parent->m_parent)
        return m_name;
    return m_parent->path() + QLatin1Char('\\') + m_name;
}

int Key::subkeyPosition(QStringView name) const {
    if (m_subkeys.size() <= kIndexThreshold) {
        for (size_t i = 0; i < m_subkeys.size(); ++i)
            if (sameName(m_subkeys[i]->m_name, name))
                return int(i);
        return -1;
    }
    if (!m_subkeyIndex) {
        m_subkeyIndex = std::make_unique<NameIndex>();
        m_subkeyIndex->map.reserve(m_subkeys.size() * 2);
        for (size_t i = 0; i < m_subkeys.size(); ++i)
            m_subkeyIndex->map.emplace(QStringView(m_subkeys[i]->m_name), int(i));
    }
    const auto it = m_subkeyIndex->map.find(name);
    return it == m_subkeyIndex->map.end() ? -1 : it->second;
}

int Key::valuePosition(QStringView name) const {
    if (m_values.size() <= kIndexThreshold) {
        for (size_t i = 0; i < m_values.size(); ++i)
            if (sameName(m_values[i].name, name))
                return int(i);
        return -1;
    }
    if (!m_valueIndex) {
        m_valueIndex = std::make_unique<NameIndex>();
        m_valueIndex->map.reserve(m_values.size() * 2);
        for (size_t i = 0; i < m_values.size(); ++i)
            m_valueIndex->map.emplace(QStringView(m_values[i].name), int(i));
    }
    const auto it = m_valueIndex->map.find(name);
    return it == m_valueIndex->map.end() ? -1 : it->second;
}

Key* Key::subkey(QStringView name) const {
    const int pos = subkeyPosition(name);
    return pos < 0 ? nullptr : m_subkeys[size_t(pos)].get();
}

Key* Key::ensureSubkey(QStringView name) {
    if (Key* existing = subkey(name))
        return existing;
    m_subkeys.push_back(std::make_unique<Key>(name.toString(), this));
    Key* created = m_subkeys.back().get();
    if (m_subkeyIndex)
        m_subkeyIndex->map.emplace(QStringView(created->m_name), int(m_subkeys.size() - 1));
    return created;
}

bool Key::removeSubkey(QStringView name) {
    const int pos = subkeyPosition(name);
    if (pos < 0)
        return false;
    m_subkeys.erase(m_subkeys.begin() + pos);
    m_subkeyIndex.reset(); // positions moved; rebuilt on the next lookup
    return true;
}

const Value* Key::value(QStringView name) const {
    const int pos = valuePosition(name);
    return pos < 0 ? nullptr : &m_values[size_t(pos)];
}

void Key::setValue(QStringView name, quint32 type, QByteArray data) {
    const int pos = valuePosition(name);
    if (pos >= 0) {
        Value& v = m_values[size_t(pos)];
        v.type = type;
        v.data = std::move(data);
        return;
    }
    m_values.push_back(Value{name.toString(), type, std::move(data)});
    if (m_valueIndex)
        m_valueIndex->map.emplace(QStringView(m_values.back().name), int(m_values.size() - 1));
}

bool Key::removeValue(QStringView name) {
    const int pos = valuePosition(name);
    if (pos < 0)
        return false;
    m_values.erase(m_values.begin() + pos);
    m_valueIndex.reset();
    return true;
}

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

void Key::copyContentTo(Key& target) const {
    for (const Value& v : m_values)
        target.setValue(v.name, v.type, v.data);
    for (const auto& child : m_subkeys)
        child->copyContentTo(*target.ensureSubkey(child->m_name));
}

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
            components->append(components->isEmpty() ? canonicalRootName(part) : part.toString());
            start = i + 1;
        }
    }
    return true;
}

KeyTree::KeyTree() : m_top(QString(), nullptr) {}

Key* KeyTree::find(QStringView path) const {
    QStringList parts;
    if (!splitKeyPath(path, &parts))
        return nullptr;
    const Key* key = &m_top;
    for (const QString& part : parts) {
        key = key->subkey(part);
        if (!key)
            return nullptr;
    }
    return const_cast<Key*>(key);
}

Key* KeyTree::createPath(QStringView path) {
    QStringList parts;
    if (!splitKeyPath(path, &parts))
        return nullptr;
    Key* key = &m_top;
    for (const QString& part : parts)
        key = key->ensureSubkey(part);
    return key;
}

bool KeyTree::deleteSubtree(QStringView path) {
    Key* key = find(path);
    return key && key->parent()->removeSubkey(key->name());
}

} // namespace regfile
