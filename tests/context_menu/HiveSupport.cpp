/*
 * Helpers for tests that run against a real registry file: a sandbox copy of the seed hive,
 * loading .reg files into key trees, and comparisons between trees. SandboxCopy copies the seed
 * hive into its temporary folder, makes the copy writable and points OLVEX_SANDBOX at that folder
 * for its lifetime. Its destructor restores the earlier value. nothingLost loads the current hive
 * and merges every complete archive pair in storage into a second tree. It then checks each key of
 * the original against either tree.
 */
#include "HiveSupport.h"

#include "platform/HiveRegistryReader.h"
#include "regfile/RegParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

SandboxCopy::SandboxCopy() {
    // A null result marks the variable as unset, so the destructor removes it instead of setting
    // it back.
    m_previous = qgetenv("OLVEX_SANDBOX");
    QFile::copy(seedHivePath(), hivePath());
    // Gives the owner read and write access, so the copy can be rewritten whatever permissions it
    // arrived with.
    QFile::setPermissions(hivePath(), QFile::ReadOwner | QFile::WriteOwner);
    qputenv("OLVEX_SANDBOX", QFile::encodeName(m_dir.path()));
    // The reader is made after the copy exists and reads the copy, never the seed.
    m_reader = std::make_shared<HiveRegistryReader>(hivePath());
}

SandboxCopy::~SandboxCopy() {
    if (m_previous.isNull())
        qunsetenv("OLVEX_SANDBOX");
    else
        qputenv("OLVEX_SANDBOX", m_previous);
}

QString SandboxCopy::hivePath() const {
    return m_dir.filePath(QStringLiteral("HKEY_CLASSES_ROOT.reg"));
}

QString realRegTool() {
    return QDir(QStringLiteral(OLVEX_TOOLS_DIR)).filePath(QStringLiteral("reg"));
}

QString seedHivePath() {
    return QStringLiteral(OLVEX_SOURCE_DIR "/data/sandbox/HKEY_CLASSES_ROOT.reg");
}

bool loadHive(const QString& path, regfile::KeyTree* tree) {
    QByteArray bytes;
    QString error;
    regfile::ParseError parseError;
    // This short-circuits: the tree is not loaded when reading fails. Error details are dropped,
    // so callers only see false.
    return regfile::readFileBytes(path, &bytes, &error) && regfile::loadTree(bytes, tree, &parseError);
}

namespace {

QString describe(const regfile::Key& key) {
    return key.path();
}

} // namespace

// Checks the value counts, then each value by name, type and data, then the subkey counts, then
// each subkey by name, recursing. Lookup is by name, so order does not matter, and the count
// checks catch extra entries in b. Only the first difference is reported.
bool sameIgnoringOrder(const regfile::Key& a, const regfile::Key& b, QString* difference) {
    if (a.values().size() != b.values().size()) {
        *difference = QStringLiteral("values of ") + describe(a);
        return false;
    }
    for (const regfile::Value& value : a.values()) {
        const regfile::Value* other = b.value(value.name);
        if (!other || other->type != value.type || other->data != value.data) {
            *difference = QStringLiteral("value \"%1\" of %2").arg(value.name, describe(a));
            return false;
        }
    }
    if (a.subkeys().size() != b.subkeys().size()) {
        *difference = QStringLiteral("subkeys of ") + describe(a);
        return false;
    }
    for (const auto& child : a.subkeys()) {
        const regfile::Key* other = b.subkey(child->name());
        if (!other) {
            *difference = QStringLiteral("missing ") + describe(*child);
            return false;
        }
        if (!sameIgnoringOrder(*child, *other, difference))
            return false;
    }
    return true;
}

bool isExportForm(const QByteArray& bytes) {
    const QString header = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    // The expected prefix is the byte-order mark followed by the header's UTF-16 code units as
    // they sit in memory, two bytes per character.
    QByteArray expected("\xFF\xFE", 2);
    expected.append(reinterpret_cast<const char*>(header.utf16()), header.size() * 2);
    return bytes.startsWith(expected);
}

namespace {

// A key counts as kept when either tree has a key at the same path holding all its values; extra
// values there are allowed. Each subkey is checked on its own, so a parent can be in the hive
// while a child is only in the archive.
bool keyKept(const regfile::Key& key, const regfile::KeyTree& hive, const regfile::KeyTree& archived,
             QString* missing) {
    const QString path = key.path();
    const auto holds = [&key](const regfile::Key* found) {
        if (!found)
            return false;
        for (const regfile::Value& value : key.values()) {
            const regfile::Value* other = found->value(value.name);
            if (!other || other->type != value.type || other->data != value.data)
                return false;
        }
        return true;
    };
    if (!holds(hive.find(path)) && !holds(archived.find(path))) {
        *missing = path;
        return false;
    }
    for (const auto& child : key.subkeys()) {
        if (!keyKept(*child, hive, archived, missing))
            return false;
    }
    return true;
}

} // namespace

bool nothingLost(const regfile::KeyTree& original, const QString& hivePath, const QString& storage,
                 QString* missing) {
    regfile::KeyTree hive;
    if (!loadHive(hivePath, &hive)) {
        *missing = QStringLiteral("the hive does not parse");
        return false;
    }
    regfile::KeyTree archived;
    // Only whole pairs count: "x.reg" is merged only if "x.txt" sits beside it. completeBaseName
    // keeps "a.b" from "a.b.reg". Exports that cannot be read or parsed are skipped without a
    // report.
    for (const QFileInfo& info : QDir(storage).entryInfoList({QStringLiteral("*.reg")}, QDir::Files)) {
        if (!QFileInfo::exists(info.path() + QLatin1Char('/') + info.completeBaseName() +
                               QStringLiteral(".txt")))
            continue;
        QByteArray bytes;
        QString error;
        regfile::Document document;
        regfile::ParseError parseError;
        if (regfile::readFileBytes(info.filePath(), &bytes, &error) &&
            regfile::readDocument(bytes, &document, &parseError))
            regfile::merge(archived, document);
    }
    // Starts from the children of the original's top, so the top node itself is never looked up.
    for (const auto& root : original.top().subkeys()) {
        if (!keyKept(*root, hive, archived, missing))
            return false;
    }
    return true;
}
