#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <unordered_map>

namespace regfile {

// Finds keys in a file in the export form whose sections are in the registry's order, one section
// per key, as writeExport() writes a KeyTree: a key's subtree is then one run of sections, found by
// a binary search over byte offsets that reads a few small blocks instead of the whole file. Gives
// wrong answers for any other file; callers only use it on a hive they know was written that way.
class SectionIndex {
public:
    // device: open for reading, random access. cachedBlocks: how many blocks of the file are kept
    // in memory at most.
    explicit SectionIndex(QIODevice& device, std::size_t cachedBlocks = 64);

    // False when the file does not begin with the byte-order mark and header of the export form.
    bool hasExportHeader();

    struct Range {
        qint64 begin = 0; // the key's own section, or where it would go
        qint64 end = 0;   // just after its last subkey's section; == begin when not found
        bool found = false;
        QString path; // as the file spells it, when found
    };
    // path: components with the root spelled out, as splitKeyPath() gives them. False on a read
    // error or a file that is not in the expected form.
    bool subtree(const QStringList& path, Range* range);

    // Bytes [begin, end) of the file.
    bool read(qint64 begin, qint64 end, QByteArray* bytes);

private:
    static constexpr qint64 kBlock = 16 * 1024;

    const char* block(qint64 number);
    bool unitAt(qint64 offset, char16_t* unit);
    // The first section start in [from, limit), or limit.
    qint64 nextSection(qint64 from, qint64 limit);
    bool pathAt(qint64 offset, QString* path, QStringList* components);
    // The first section in [from, size) whose path `before` rejects; size when none.
    template <typename Before> bool lowerBound(qint64 from, Before before, qint64* result);

    QIODevice& m_device;
    qint64 m_size = 0;
    qint64 m_first = 0;
    std::size_t m_cachedBlocks = 64;
    bool m_failed = false;
    std::unordered_map<qint64, QByteArray> m_blocks;
};

} // namespace regfile
