#include "regfile/RegWriter.h"

#include <QBuffer>
#include <QSysInfo>
#include <algorithm>

namespace regfile {

namespace {

constexpr qsizetype kFlushChars = 512 * 1024;

// Hex data is wrapped the way the system's own export does it: bytes are written as "xx," and,
// after each comma, once the line holds 77 characters or more (so the next "xx," and the
// continuation backslash would pass column 80), the line ends with "\" and the next one starts
// with two spaces. Continuation lines thus carry 25 bytes; the first line carries as many as fit
// after the `"name"=hex:` prefix, but at least one.
constexpr qsizetype kWrapColumn = 77;

const char16_t kHexDigits[] = u"0123456789abcdef";

class Writer {
public:
    explicit Writer(QIODevice* device) : m_device(device) {}

    void header() { ascii("Windows Registry Editor Version 5.00\r\n\r\n"); }

    bool key(const Key& key, QString& path, bool withSubtree = true) {
        m_buffer.append(u'[');
        m_buffer.append(path);
        ascii("]\r\n");
        for (const Value& v : key.values()) {
            value(v);
            ascii("\r\n");
        }
        ascii("\r\n");
        if (m_buffer.size() >= kFlushChars && !flush())
            return false;
        if (!withSubtree)
            return true;
        for (const auto& child : key.subkeys()) {
            const qsizetype length = path.size();
            path.append(u'\\');
            path.append(child->name());
            const bool ok = this->key(*child, path);
            path.truncate(length);
            if (!ok)
                return false;
        }
        return true;
    }

    void value(const Value& v) {
        const qsizetype lineStart = m_buffer.size();
        if (v.name.isEmpty()) {
            m_buffer.append(u'@');
        } else {
            quoted(v.name);
        }
        m_buffer.append(u'=');
        const QByteArray& d = v.data;
        if (v.type == TypeString && isPlainString(d)) {
            if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
                quoted(QStringView(reinterpret_cast<const char16_t*>(d.constData()), d.size() / 2 - 1));
            else
                quoted(stringFromData(d));
            return;
        }
        if (v.type == TypeDword && d.size() == 4) {
            const quint32 n = quint32(uchar(d[0])) | quint32(uchar(d[1])) << 8 | quint32(uchar(d[2])) << 16 |
                              quint32(uchar(d[3])) << 24;
            ascii("dword:");
            for (int shift = 28; shift >= 0; shift -= 4)
                m_buffer.append(QChar(kHexDigits[(n >> shift) & 0xf]));
            return;
        }
        if (v.type == TypeBinary) {
            ascii("hex:");
        } else {
            ascii("hex(");
            m_buffer.append(QString::number(v.type, 16));
            ascii("):");
        }
        qsizetype column = m_buffer.size() - lineStart;
        // Each byte takes at most eight characters (two digits, a comma and a line break with its
        // indent): make room once, then fill in place.
        const qsizetype start = m_buffer.size();
        grow(d.size() * 8);
        m_buffer.resize(start + d.size() * 8);
        char16_t* out = reinterpret_cast<char16_t*>(m_buffer.data()) + start;
        char16_t* const first = out;
        for (qsizetype i = 0; i < d.size(); ++i) {
            const uchar b = uchar(d[i]);
            *out++ = kHexDigits[b >> 4];
            *out++ = kHexDigits[b & 0xf];
            if (i + 1 == d.size())
                break;
            *out++ = u',';
            column += 3;
            if (column >= kWrapColumn) {
                for (const char16_t c : u"\\\r\n  ")
                    if (c)
                        *out++ = c;
                column = 2;
            }
        }
        m_buffer.resize(start + (out - first));
    }

    bool flush() {
        if (m_buffer.isEmpty())
            return true;
        bool ok;
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            const auto bytes = qsizetype(m_buffer.size() * 2);
            ok = m_device->write(reinterpret_cast<const char*>(m_buffer.utf16()), bytes) == bytes;
        } else {
            QByteArray swapped(m_buffer.size() * 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < m_buffer.size(); ++i) {
                swapped[2 * i] = char(m_buffer[i].unicode() & 0xff);
                swapped[2 * i + 1] = char(m_buffer[i].unicode() >> 8);
            }
            ok = m_device->write(swapped) == swapped.size();
        }
        m_buffer.clear();
        return ok;
    }

    QString& buffer() { return m_buffer; }

private:
    void grow(qsizetype extra) {
        const qsizetype needed = m_buffer.size() + extra;
        if (m_buffer.capacity() < needed)
            m_buffer.reserve(std::max(needed, m_buffer.capacity() * 2));
    }

    void ascii(const char* text) { m_buffer.append(QLatin1String(text)); }

    void quoted(QStringView text) {
        m_buffer.append(u'"');
        qsizetype run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.utf16()[i];
            if (c == u'\\' || c == u'"') {
                m_buffer.append(text.mid(run, i - run));
                m_buffer.append(u'\\');
                run = i; // the character itself starts the next run
            }
        }
        m_buffer.append(text.mid(run));
        m_buffer.append(u'"');
    }

    // REG_SZ data that reads back unchanged from a quoted string: whole UTF-16 units ending in one
    // NUL, no NUL before it and no line break inside. Anything else is written as hex(1) so that
    // nothing is lost.
    static bool isPlainString(const QByteArray& d) {
        const qsizetype units = d.size() / 2;
        if (d.size() % 2 != 0 || units == 0 || d[d.size() - 1] != 0 || d[d.size() - 2] != 0)
            return false;
        for (qsizetype i = 0; i + 1 < units; ++i) {
            const char16_t c = char16_t(uchar(d[2 * i]) | uchar(d[2 * i + 1]) << 8);
            if (c == 0 || c == u'\r' || c == u'\n')
                return false;
        }
        return true;
    }

    QIODevice* m_device;
    QString m_buffer;
};

bool finish(Writer& writer, bool ok, QIODevice& device, QString* error) {
    if (ok)
        ok = writer.flush();
    if (!ok && error)
        *error = device.errorString();
    return ok;
}

} // namespace

bool writeExport(const Key& key, QIODevice& device, QString* error) {
    Writer writer(&device);
    if (device.write("\xff\xfe", 2) != 2) {
        if (error)
            *error = device.errorString();
        return false;
    }
    writer.header();
    QString path = key.path();
    return finish(writer, writer.key(key, path), device, error);
}

bool writeExport(const KeyTree& tree, QIODevice& device, QString* error) {
    Writer writer(&device);
    if (device.write("\xff\xfe", 2) != 2) {
        if (error)
            *error = device.errorString();
        return false;
    }
    writer.header();
    bool ok = true;
    for (const auto& root : tree.top().subkeys()) {
        QString path = root->name();
        if (!(ok = writer.key(*root, path)))
            break;
    }
    return finish(writer, ok, device, error);
}

QByteArray exportBytes(const Key& key) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeExport(key, buffer);
    return bytes;
}

QByteArray exportBytes(const KeyTree& tree) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeExport(tree, buffer);
    return bytes;
}

QByteArray sectionBytes(const Key& key, bool withSubtree) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Writer writer(&buffer);
    QString path = key.path();
    writer.key(key, path, withSubtree);
    writer.flush();
    return bytes;
}

QString valueLineText(const Value& value) {
    Writer writer(nullptr);
    writer.value(value);
    return writer.buffer();
}

} // namespace regfile
