#include "regfile/SectionIndex.h"

#include "regfile/RegTree.h"

#include <algorithm>
#include <cstring>

namespace regfile {

namespace {

const char16_t kHeader[] = u"Windows Registry Editor Version 5.00\r\n\r\n";
constexpr qint64 kHeaderUnits = qint64(sizeof kHeader / sizeof kHeader[0]) - 1;

// Whether `path` is `key` or lies below it.
bool within(const QStringList& path, const QStringList& key) {
    if (path.size() < key.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i)
        if (compareKeyNames(path[i], key[i]) != 0)
            return false;
    return true;
}

} // namespace

SectionIndex::SectionIndex(QIODevice& device, std::size_t cachedBlocks)
    : m_device(device), m_size(device.size()), m_cachedBlocks(std::max<std::size_t>(cachedBlocks, 1)) {
    m_first = 2 + 2 * kHeaderUnits;
}

const char* SectionIndex::block(qint64 number) {
    auto it = m_blocks.find(number);
    if (it != m_blocks.end())
        return it->second.constData();
    if (m_blocks.size() >= m_cachedBlocks)
        m_blocks.clear(); // a search touches a few dozen blocks; a scan through a subtree, one at a time
    QByteArray bytes;
    const qint64 begin = number * kBlock;
    const qint64 length = std::min(kBlock, m_size - begin);
    if (length <= 0 || !m_device.seek(begin) || (bytes = m_device.read(length)).size() != length) {
        m_failed = true;
        return nullptr;
    }
    return m_blocks.emplace(number, std::move(bytes)).first->second.constData();
}

bool SectionIndex::unitAt(qint64 offset, char16_t* unit) {
    // Offsets are even and blocks are of even size, so a unit never straddles two blocks.
    const char* b = block(offset / kBlock);
    if (!b)
        return false;
    const qint64 at = offset % kBlock;
    *unit = char16_t(uchar(b[at]) | (uchar(b[at + 1]) << 8));
    return true;
}

bool SectionIndex::hasExportHeader() {
    if (m_size < m_first)
        return false;
    char16_t unit = 0;
    const char* b = block(0);
    if (!b || uchar(b[0]) != 0xff || uchar(b[1]) != 0xfe)
        return false;
    for (qint64 i = 0; i < kHeaderUnits; ++i)
        if (!unitAt(2 + 2 * i, &unit) || unit != kHeader[i])
            return false;
    return true;
}

// A section starts with "[" at the start of a line. In the export form no other line does: values
// begin with '"' or '@', continuations with blanks, and no name or text holds a line feed.
qint64 SectionIndex::nextSection(qint64 from, qint64 limit) {
    from = std::max(from, m_first);
    from += from & 1;
    while (from < limit) {
        const qint64 number = from / kBlock;
        const char* b = block(number);
        if (!b)
            return limit;
        const qint64 blockEnd = std::min(limit, (number + 1) * kBlock);
        const char* p = b + (from - number * kBlock);
        const char* end = b + (blockEnd - number * kBlock);
        while (p < end) {
            const auto* hit = static_cast<const char*>(std::memchr(p, '[', size_t(end - p)));
            if (!hit)
                break;
            const qint64 offset = number * kBlock + (hit - b);
            p = hit + 1;
            char16_t previous = 0;
            if (offset % 2 != 0 || hit[1] != 0)
                continue;
            if (offset == m_first)
                return offset;
            if (hit - b >= 2) {
                previous = char16_t(uchar(hit[-2]) | (uchar(hit[-1]) << 8));
            } else {
                // The unit before lies in the block before, and reading that one may evict this one.
                if (!unitAt(offset - 2, &previous) || !(b = block(number)))
                    return limit;
                p = b + (offset + 1 - number * kBlock);
                end = b + (blockEnd - number * kBlock);
            }
            if (previous == u'\n')
                return offset;
        }
        from = blockEnd;
    }
    return limit;
}

bool SectionIndex::pathAt(qint64 offset, QString* path, QStringList* components) {
    path->clear();
    char16_t unit = 0;
    for (qint64 at = offset + 2;; at += 2) {
        if (at >= m_size || !unitAt(at, &unit))
            return false;
        if (unit == u'\n')
            break;
        path->append(QChar(unit));
    }
    // "[path]\r"
    if (!path->endsWith(QLatin1String("]\r")))
        return false;
    path->chop(2);
    return splitKeyPath(*path, components);
}

template <typename Before> bool SectionIndex::lowerBound(qint64 from, Before before, qint64* result) {
    QString path;
    QStringList components;
    // lo is a section start (or hi) and every section before it is before; hi is the size or a
    // section start that is not.
    qint64 lo = nextSection(from, m_size);
    qint64 hi = m_size;
    while (lo < hi && !m_failed) {
        const qint64 mid = lo + ((hi - lo) / 2 & ~qint64(1));
        const qint64 probe = nextSection(std::max(mid, lo + 2), hi);
        const qint64 at = probe < hi ? probe : lo;
        if (!pathAt(at, &path, &components))
            return false;
        if (!before(components))
            hi = at;
        else
            lo = nextSection(at + 2, hi);
    }
    *result = hi;
    return !m_failed;
}

bool SectionIndex::subtree(const QStringList& key, Range* range) {
    *range = Range();
    qint64 begin = 0;
    if (!lowerBound(
            m_first, [&key](const QStringList& p) { return compareKeyPaths(p, key) < 0; }, &begin))
        return false;
    range->begin = range->end = begin;
    if (begin >= m_size)
        return true;
    QStringList components;
    if (!pathAt(begin, &range->path, &components))
        return false;
    range->found = compareKeyPaths(components, key) == 0;
    if (!range->found) {
        range->path.clear();
        return true;
    }
    return lowerBound(
        begin + 2, [&key](const QStringList& p) { return compareKeyPaths(p, key) < 0 || within(p, key); },
        &range->end);
}

bool SectionIndex::read(qint64 begin, qint64 end, QByteArray* bytes) {
    if (begin < 0 || end > m_size || begin > end || !m_device.seek(begin))
        return false;
    *bytes = m_device.read(end - begin);
    return bytes->size() == end - begin;
}

} // namespace regfile
