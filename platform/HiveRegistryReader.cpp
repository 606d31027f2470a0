/*
 * Serves registry reads from a .reg hive parsed into a regfile::KeyTree. open first calls
 * reloadIfChanged, which compares the file stamp with the one from the last load and parses the
 * file again only when they differ; a new tree replaces the old one only when parsing succeeds.
 * Each view holds its own shared_ptr to the tree of that moment, so a reload while a view is alive
 * cannot free the keys it walks. A view keeps a stack of keys for nested groups.
 */
#include "platform/HiveRegistryReader.h"

#include "regfile/RegParser.h"
#include "regfile/RegTree.h"

#include <QDebug>
#include <QtEndian>
#include <vector>

namespace {

// Reads values the way the native reader's settings object turns them into text.
QString valueText(const regfile::Value& value) {
    // Assembles the first `bytes` bytes as a little-endian number, from the last byte down;
    // callers check the size first. Bytes 01 00 00 00 with bytes 4 give 1.
    const QByteArray& d = value.data;
    auto little = [&d](int bytes) {
        quint64 n = 0;
        for (int i = bytes - 1; i >= 0; --i)
            n = (n << 8) | uchar(d[i]);
        return n;
    };
    switch (value.type) {
    case regfile::TypeString:
    case regfile::TypeExpandString:
        return regfile::stringFromData(d);
    case regfile::TypeDword:
        // A DWORD of any other length reads as empty; the value is shown signed, so FF FF FF FF
        // reads as -1.
        return d.size() == 4 ? QString::number(qint32(quint32(little(4)))) : QString();
    case regfile::TypeDwordBigEndian:
        // The same rule, with the four bytes in big-endian order.
        return d.size() == 4 ? QString::number(qint32(qFromBigEndian<quint32>(d.constData()))) : QString();
    case regfile::TypeQword:
        // A QWORD needs exactly eight bytes and is also shown signed.
        return d.size() == 8 ? QString::number(qint64(little(8))) : QString();
    case regfile::TypeMultiString: {
        // A list reads as text only when it holds exactly one string.
        const QStringList list = regfile::multiStringFromData(d);
        return list.size() == 1 ? list.first() : QString();
    }
    // Binary and all other types read as empty text.
    default:
        return QString();
    }
}

// A RegistryKeyView over one key of the tree; the tree pointer keeps every key pointer in the
// stack valid.
class HiveKeyView : public RegistryKeyView {
public:
    HiveKeyView(std::shared_ptr<const regfile::KeyTree> tree, const regfile::Key* key)
        : m_tree(std::move(tree)) {
        // The bottom of the stack is whatever key find returned for the opened path; endGroup
        // never pops it.
        m_stack.push_back(key);
    }

    QStringList childGroups() const override {
        QStringList names;
        // A null current key, a group that was not found, has no children.
        if (const regfile::Key* key = m_stack.back()) {
            names.reserve(qsizetype(key->subkeys().size()));
            for (const auto& child : key->subkeys())
                names.append(child->name());
        }
        return names;
    }

    void beginGroup(const QString& name) override {
        const regfile::Key* key = m_stack.back();
        // A nested name such as "shell\open" descends one part at a time. Empty parts are skipped,
        // so an empty name pushes the current key again.
        for (const QStringView part : QStringView(name).split(u'\\', Qt::SkipEmptyParts)) {
            // Once the key is null, the remaining parts are not looked up, and the null that is
            // pushed makes every read in this group empty.
            if (!key)
                break;
            key = key->subkey(part);
        }
        m_stack.push_back(key);
    }

    void endGroup() override {
        // Keeps the opened key, so an unbalanced endGroup cannot empty the stack and leave back()
        // without an element.
        if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    QString value(const QString& name) const override {
        const regfile::Key* key = m_stack.back();
        if (!key)
            return QString();
        // The default value is looked up under an empty name.
        const regfile::Value* v = key->value(name == QLatin1String(".") ? QStringView() : QStringView(name));
        return v ? valueText(*v) : QString();
    }

private:
    std::shared_ptr<const regfile::KeyTree> m_tree; // keeps the keys alive across reloads
    // The current key is always the last entry; the stack is never empty.
    std::vector<const regfile::Key*> m_stack;
};

} // namespace

// Starts from an empty tree, so views opened before any load, or without a path, find nothing
// instead of dereferencing null.
HiveRegistryReader::HiveRegistryReader() : m_tree(std::make_shared<regfile::KeyTree>()) {}

HiveRegistryReader::HiveRegistryReader(const QString& hivePath) : HiveRegistryReader() {
    m_path = hivePath;
}

HiveRegistryReader::~HiveRegistryReader() = default;

// m_path stays empty, so reloadIfChanged returns at once and this tree is never replaced. The tree
// is installed even when parsing failed, and the failure is reported through readError.
std::shared_ptr<HiveRegistryReader> HiveRegistryReader::fromText(const QString& regText) {
    std::shared_ptr<HiveRegistryReader> reader(new HiveRegistryReader());
    auto tree = std::make_shared<regfile::KeyTree>();
    regfile::ParseError error;
    if (!regfile::loadTree(regText.toUtf8(), tree.get(), &error)) {
        qWarning() << "[Registry] The registry text does not parse:" << error.toString();
        reader->m_error = QStringLiteral("the registry text cannot be read (%1)").arg(error.toString());
    }
    reader->m_tree = std::move(tree);
    return reader;
}

void HiveRegistryReader::reloadIfChanged() {
    if (m_path.isEmpty())
        return;
    // The stand-in replaces the hive by renaming a complete new file over it, so reading without a
    // lock always sees one whole version. The stamp is taken before reading: a change that lands in
    // between is read now and merely causes one extra reload later.
    const QByteArray stamp = hiveFileStamp(m_path);
    // m_seen marks the first call, so a missing file is still handled on the first open even
    // though its stamp is empty.
    if (m_seen && stamp == m_stamp)
        return;
    m_seen = true;
    m_stamp = stamp;
    // A missing hive empties the tree, unlike a hive that fails to parse.
    if (stamp.isEmpty()) {
        m_tree = std::make_shared<regfile::KeyTree>();
        m_error = QStringLiteral("the registry hive %1 does not exist").arg(m_path);
        return;
    }
    auto tree = std::make_shared<regfile::KeyTree>();
    regfile::ParseError error;
    // On a parse failure the previous tree stays in place. The stamp is already recorded, so the
    // same broken file is not parsed again until it changes.
    if (!regfile::loadTreeFile(m_path, tree.get(), &error)) {
        qWarning() << "[Registry] The hive" << m_path << "cannot be read:" << error.toString();
        m_error = QStringLiteral("the registry hive %1 cannot be read (%2)").arg(m_path, error.toString());
        return;
    }
    m_tree = std::move(tree);
    m_error.clear();
}

std::unique_ptr<RegistryKeyView> HiveRegistryReader::open(const QString& keyPath) {
    reloadIfChanged();
    // Every open yields a view, even for a path the tree does not hold.
    return std::make_unique<HiveKeyView>(m_tree, m_tree->find(keyPath));
}
