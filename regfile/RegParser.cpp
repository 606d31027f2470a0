#include "regfile/RegParser.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <algorithm>
#include <cstring>

namespace regfile {

namespace {

const QLatin1String kHeaderVersion5("Windows Registry Editor Version 5.00");
const QLatin1String kHeaderRegedit4("REGEDIT4");

// The registry's own limit; it also bounds the recursion of everything that walks a tree.
constexpr int kMaxKeyDepth = 512;

inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Hex data is most of an exported hive, so digits are looked up rather than range-tested.
struct HexTable {
    signed char digit[128];
    constexpr HexTable() : digit() {
        for (int c = 0; c < 128; ++c)
            digit[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                              : static_cast<signed char>(-1);
    }
};
constexpr HexTable kHex;

inline int hexDigit(char16_t c) {
    return c < 128 ? kHex.digit[c] : -1;
}

inline void skipBlanks(const char16_t*& q, const char16_t* e) {
    while (q < e && isBlank(*q))
        ++q;
}

// Case-insensitive test for an ASCII keyword at q.
bool startsWithWord(const char16_t* q, const char16_t* e, const char* word) {
    for (; *word; ++word, ++q) {
        if (q == e)
            return false;
        char16_t c = *q;
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(*word))
            return false;
    }
    return true;
}

// Line number (1-based) of the first line that is not valid UTF-8.
int firstInvalidUtf8Line(const QByteArray& bytes, qsizetype from) {
    int line = 1;
    while (from <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString ignored = decoder.decode(QByteArrayView(bytes).sliced(from, end - from));
        if (decoder.hasError())
            return line;
        from = end + 1;
        ++line;
    }
    return 0;
}

// The text of the file: a view straight into the bytes for UTF-16LE on a little-endian machine,
// otherwise decoded into `storage`.
bool decodeText(const QByteArray& bytes, QString* storage, QStringView* text, ParseError* error) {
    const auto* u = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && ((u[0] == 0xff && u[1] == 0xfe) || (u[0] == 0xfe && u[1] == 0xff))) {
        const bool little = u[0] == 0xff;
        if ((n - 2) % 2 != 0) {
            *error = {0, QStringLiteral("the file ends in the middle of a UTF-16 character")};
            return false;
        }
        const char* body = bytes.constData() + 2;
        if (little && QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
            reinterpret_cast<quintptr>(body) % alignof(char16_t) == 0) {
            *text = QStringView(reinterpret_cast<const char16_t*>(body), (n - 2) / 2);
            return true;
        }
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        *storage = decoder.decode(QByteArrayView(bytes).sliced(2));
        *text = *storage;
        return true;
    }
    const qsizetype start = (n >= 3 && u[0] == 0xef && u[1] == 0xbb && u[2] == 0xbf) ? 3 : 0;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    *storage = decoder.decode(QByteArrayView(bytes).sliced(start));
    if (decoder.hasError()) {
        *error = {firstInvalidUtf8Line(bytes, start), QStringLiteral("the text is not valid UTF-8")};
        return false;
    }
    *text = *storage;
    return true;
}

// The first unit equal to the ASCII character c in [p, end), or end. memchr finds candidate bytes
// far faster than a loop over 16-bit units; a byte that belongs to another character is skipped.
const char16_t* findAscii(const char16_t* p, const char16_t* end, char c) {
    while (p < end) {
        const auto* hit = static_cast<const char*>(std::memchr(p, c, size_t(end - p) * sizeof(char16_t)));
        if (!hit)
            return end;
        p += (hit - reinterpret_cast<const char*>(p)) / 2;
        if (*p == char16_t(c))
            return p;
        ++p;
    }
    return end;
}

// Index of the first line feed in text at or after `from`, or -1.
qsizetype findLineFeed(QStringView text, qsizetype from) {
    const char16_t* end = text.utf16() + text.size();
    const char16_t* hit = findAscii(text.utf16() + from, end, '\n');
    return hit == end ? -1 : hit - text.utf16();
}

class Parser {
public:
    Parser(QStringView text, ParseHandler& handler) : m_text(text), m_handler(handler) {}

    // Reads UTF-16LE text from `file` (positioned after the byte-order mark) in pieces of `chunkBytes`,
    // keeping only the current piece and the line that spans into it in memory.
    Parser(QFile* file, qint64 chunkBytes, ParseHandler& handler)
        : m_handler(handler), m_file(file), m_chunkBytes(std::max<qint64>(chunkBytes, 2)), m_eof(false) {
        m_buffer.reserve(qsizetype(m_chunkBytes));
    }

    bool run(ParseError* error, Format* format) {
        bool ok = parseAll();
        if (!m_readError.isEmpty()) {
            m_error = {0, m_readError};
            ok = false;
        }
        if (!ok && error)
            *error = m_error;
        if (ok && format)
            *format = m_format;
        return ok;
    }

private:
    bool nextLine(QStringView* line) {
        qsizetype end = findLineFeed(m_text, m_pos);
        if (end < 0 && !m_eof) {
            end = readUntilLineFeed();
            if (end == kReadFailed)
                return false;
        }
        if (m_pos >= m_text.size())
            return false;
        if (end < 0)
            end = m_text.size();
        const char16_t* begin = m_text.utf16() + m_pos;
        qsizetype len = end - m_pos;
        if (len > 0 && begin[len - 1] == u'\r')
            --len;
        *line = QStringView(begin, len);
        m_pos = end + 1;
        ++m_line;
        return true;
    }

    static constexpr qsizetype kReadFailed = -2;

    // Keeps the unfinished line, reads pieces behind it until one holds a line feed or the file ends,
    // and returns the line feed's index as findLineFeed() does (or kReadFailed). Out of line: it
    // runs once per piece, nextLine() once per line.
    Q_NEVER_INLINE qsizetype readUntilLineFeed() {
        for (;;) {
            m_buffer.remove(0, m_pos);
            const qsizetype searchFrom = m_buffer.size();
            m_pos = 0;
            if (!refill())
                return kReadFailed;
            m_text = m_buffer;
            const qsizetype end = findLineFeed(m_text, searchFrom);
            if (end >= 0 || m_eof)
                return end;
        }
    }

    // Appends the next piece of the file to the buffer; false on a read error. Reads straight into the
    // buffer; a byte left over from an odd-sized piece waits in the half-filled unit behind the text.
    bool refill() {
        const qsizetype old = m_buffer.size();
        const qsizetype units = qsizetype(m_chunkBytes / 2) + 1;
        if (m_buffer.capacity() < old + units)
            m_buffer.reserve(std::max(old + units, m_buffer.capacity() * 2));
        m_buffer.resize(old + units);
        char* bytes = reinterpret_cast<char*>(m_buffer.data()) + old * 2;
        const int carried = m_hasCarry ? 1 : 0;
        if (m_hasCarry)
            bytes[0] = m_carry;
        const qint64 got = m_file->read(bytes + carried, m_chunkBytes);
        if (got < 0) {
            m_buffer.resize(old);
            m_readError = QStringLiteral("cannot read the file: %1").arg(m_file->errorString());
            m_eof = true;
            return false;
        }
        const qsizetype total = qsizetype(got) + carried;
        const qsizetype even = total & ~qsizetype(1);
        m_hasCarry = total != even;
        if (m_hasCarry)
            m_carry = bytes[even];
        m_buffer.resize(old + even / 2);
        if (got == 0) {
            m_eof = true;
            if (m_hasCarry)
                m_readError = QStringLiteral("the file ends in the middle of a UTF-16 character");
            return !m_hasCarry;
        }
        return true;
    }

    bool fail(const QString& message) {
        m_error = {m_line, message};
        return false;
    }

    bool handlerResult(const QString& message) { return message.isEmpty() || fail(message); }

    bool parseAll() {
        QStringView line;
        for (;;) {
            if (!nextLine(&line)) {
                m_line = 0;
                return fail(QStringLiteral("the file is empty: it has no header line"));
            }
            const QStringView header = line.trimmed();
            if (header.isEmpty())
                continue;
            if (header == kHeaderVersion5) {
                m_format = Format::Version5;
            } else if (header == kHeaderRegedit4) {
                m_format = Format::Regedit4;
            } else {
                return fail(QStringLiteral("the file does not begin with \"%1\" or \"%2\"")
                                .arg(kHeaderVersion5, kHeaderRegedit4));
            }
            break;
        }
        while (nextLine(&line)) {
            const char16_t* q = line.utf16();
            const char16_t* e = q + line.size();
            skipBlanks(q, e);
            if (q == e || *q == u';')
                continue;
            bool ok = false;
            if (*q == u'[')
                ok = keyLine(QStringView(q, e));
            else if (*q == u'"' || *q == u'@')
                ok = valueLine(q, e);
            else
                ok = fail(QStringLiteral("unexpected text: expected a [key] line, a value or a comment"));
            if (!ok)
                return false;
        }
        return true;
    }

    bool keyLine(QStringView s) {
        s = s.trimmed();
        if (!s.endsWith(u']'))
            return fail(QStringLiteral("the key line does not end with \"]\""));
        QStringView path = s.mid(1, s.size() - 2);
        const bool remove = path.startsWith(u'-');
        if (remove)
            path = path.mid(1);
        int separators = 0;
        const char16_t* const first = path.utf16();
        const char16_t* const last = first + path.size();
        bool emptyPart = first == last || *first == u'\\' || last[-1] == u'\\';
        // The last unit is no backslash once emptyPart is false, so p[1] stays inside the path.
        for (const char16_t* p = first; !emptyPart && (p = findAscii(p, last - 1, '\\')) != last - 1; ++p) {
            ++separators;
            emptyPart = p[1] == u'\\';
        }
        if (emptyPart)
            return fail(QStringLiteral("invalid key path \"%1\"").arg(path));
        if (separators >= kMaxKeyDepth)
            return fail(QStringLiteral("the key path is nested more than %1 levels deep").arg(kMaxKeyDepth));
        m_inKey = true;
        m_keyRemoved = remove;
        return handlerResult(m_handler.keySection(path, remove));
    }

    // Reads a quoted string at q (which points at the opening quote) and leaves q after the closing
    // quote. The result is a view into the line unless it held escapes.
    bool quoted(const char16_t*& q, const char16_t* e, QStringView* out, QString* storage) {
        const char16_t* start = ++q;
        const char16_t* closing = findAscii(q, e, '"');
        q = findAscii(q, closing, '\\');
        if (q == closing && q != e) {
            *out = QStringView(start, q - start);
            ++q;
            return true;
        }
        // The unescaped text is never longer than the rest of the line: write it in place.
        storage->resize(e - start);
        char16_t* w = reinterpret_cast<char16_t*>(storage->data());
        std::copy(start, q, w);
        w += q - start;
        while (q < e && *q != u'"') {
            if (*q == u'\\') {
                if (q + 1 == e || (q[1] != u'\\' && q[1] != u'"'))
                    return fail(QStringLiteral("unknown escape sequence in a quoted string "
                                               "(only \\\\ and \\\" are allowed)"));
                ++q;
            }
            *w++ = *q++;
        }
        if (q == e)
            return fail(QStringLiteral("missing closing quote"));
        ++q;
        storage->resize(w - reinterpret_cast<const char16_t*>(storage->constData()));
        *out = *storage;
        return true;
    }

    bool restOfLineEmpty(const char16_t* q, const char16_t* e) {
        skipBlanks(q, e);
        return q == e || *q == u';' || fail(QStringLiteral("unexpected text after the value"));
    }

    bool valueLine(const char16_t* q, const char16_t* e) {
        QStringView name;
        if (*q == u'@')
            ++q;
        else if (!quoted(q, e, &name, &m_nameStorage))
            return false;
        skipBlanks(q, e);
        if (q == e || *q != u'=')
            return fail(QStringLiteral("expected \"=\" after the value name"));
        ++q;
        skipBlanks(q, e);
        if (!m_inKey)
            return fail(QStringLiteral("a value before the first [key] line"));
        if (m_keyRemoved)
            return fail(QStringLiteral("a value under a key that the file deletes ([-key])"));
        if (q == e)
            return fail(QStringLiteral("missing value data after \"=\""));

        QByteArray data;
        if (*q == u'-') {
            if (!restOfLineEmpty(q + 1, e))
                return false;
            return handlerResult(m_handler.valueLine(name, true, TypeNone, data));
        }
        if (*q == u'"') {
            QStringView text;
            if (!quoted(q, e, &text, &m_dataStorage) || !restOfLineEmpty(q, e))
                return false;
            data = stringData(text);
            return handlerResult(m_handler.valueLine(name, false, TypeString, data));
        }
        if (startsWithWord(q, e, "dword:")) {
            q += 6;
            quint32 number = 0;
            int digits = 0;
            for (int d; q < e && (d = hexDigit(*q)) >= 0; ++q, ++digits)
                number = (number << 4) | quint32(d);
            if (digits == 0 || digits > 8)
                return fail(QStringLiteral("a dword needs 1 to 8 hex digits"));
            if (!restOfLineEmpty(q, e))
                return false;
            data.resize(4);
            for (int i = 0; i < 4; ++i)
                data[i] = char((number >> (8 * i)) & 0xff);
            return handlerResult(m_handler.valueLine(name, false, TypeDword, data));
        }
        if (startsWithWord(q, e, "hex")) {
            q += 3;
            quint32 type = TypeBinary;
            if (q < e && *q == u'(') {
                ++q;
                quint64 number = 0;
                int digits = 0;
                for (int d; q < e && (d = hexDigit(*q)) >= 0; ++q, ++digits)
                    number = (number << 4) | quint64(d);
                if (digits == 0 || digits > 8 || q == e || *q != u')')
                    return fail(QStringLiteral("invalid value type in hex(...)"));
                ++q;
                type = quint32(number);
            }
            if (q == e || *q != u':')
                return fail(QStringLiteral("expected \":\" after hex"));
            ++q;
            if (m_file && !name.isEmpty() && name.data() != m_nameStorage.constData()) {
                // A continuation line may move the buffer the name points into.
                m_nameStorage.resize(0);
                m_nameStorage.append(name);
                name = m_nameStorage;
            }
            if (!hexBytes(q, e, &data))
                return false;
            if (m_format == Format::Regedit4 &&
                (type == TypeString || type == TypeExpandString || type == TypeMultiString))
                data = widenAnsi(data);
            return handlerResult(m_handler.valueLine(name, false, type, data));
        }
        return fail(QStringLiteral("unrecognised value data: expected \"text\", dword:, hex: or hex(n):"));
    }

    // Comma-separated bytes; a backslash after a comma continues the list on the next line.
    // The bytes are gathered in a buffer kept across values, so the result is allocated once at its
    // final size however many lines it spans.
    bool hexBytes(const char16_t* q, const char16_t* e, QByteArray* result) {
        std::vector<char>* out = &m_hexBuffer;
        enum { Start, AfterByte, AfterComma } state = Start;
        // A line of n characters holds at most n/3 + 1 bytes; grown again for each continuation.
        qsizetype count = 0;
        const auto reserveFor = [out](qsizetype bytes) {
            if (out->size() < size_t(bytes))
                out->resize(size_t(bytes));
        };
        reserveFor((e - q) / 3 + 1);
        for (;;) {
            if (state != AfterByte) {
                // The export form: two digits and a comma, again and again.
                char* w = out->data();
                while (e - q >= 3 && q[2] == u',' && (q[0] | q[1]) < 128) {
                    const int high = kHex.digit[q[0]];
                    const int low = kHex.digit[q[1]];
                    if ((high | low) < 0)
                        break;
                    w[count++] = char(high * 16 + low);
                    q += 3;
                    state = AfterComma;
                }
            }
            skipBlanks(q, e);
            if (q == e || *q == u';') {
                if (state == AfterComma)
                    return fail(QStringLiteral("the hex data ends with a comma"));
                *result = QByteArray(out->data(), count);
                return true;
            }
            if (state == AfterByte) {
                if (*q != u',')
                    return fail(QStringLiteral("expected \",\" between hex bytes"));
                ++q;
                state = AfterComma;
                continue;
            }
            if (*q == u'\\') {
                const char16_t* rest = q + 1;
                skipBlanks(rest, e);
                if (rest != e)
                    return fail(QStringLiteral("unexpected text after the line continuation \"\\\""));
                QStringView next;
                if (!nextLine(&next))
                    return fail(QStringLiteral("the hex data continues past the end of the file"));
                q = next.utf16();
                e = q + next.size();
                reserveFor(count + (e - q) / 3 + 1);
                continue;
            }
            const int high = hexDigit(*q);
            if (high < 0)
                return fail(QStringLiteral("invalid hex byte"));
            ++q;
            int value = high;
            if (q < e && hexDigit(*q) >= 0)
                value = value * 16 + hexDigit(*q++);
            (*out)[size_t(count++)] = char(value);
            state = AfterByte;
        }
    }

    // REGEDIT4 files hold string data of hex(...) values in the machine's 8-bit code page.
    static QByteArray widenAnsi(const QByteArray& narrow) {
        QByteArray wide(narrow.size() * 2, '\0');
        for (qsizetype i = 0; i < narrow.size(); ++i)
            wide[2 * i] = narrow[i];
        return wide;
    }

    QStringView m_text;
    ParseHandler& m_handler;
    // Only when reading from a file in pieces:
    QFile* m_file = nullptr;
    qint64 m_chunkBytes = 0;
    bool m_eof = true;
    QString m_buffer;
    char m_carry = 0;
    bool m_hasCarry = false;
    QString m_readError;

    qsizetype m_pos = 0;
    int m_line = 0;
    ParseError m_error;
    Format m_format = Format::Version5;
    bool m_inKey = false;
    bool m_keyRemoved = false;
    QString m_nameStorage;
    QString m_dataStorage;
    std::vector<char> m_hexBuffer;
};

class DocumentBuilder : public ParseHandler {
public:
    explicit DocumentBuilder(Document& document) : m_document(document) {}
    QString keySection(QStringView path, bool remove) override {
        m_document.keys.push_back(KeyChange{path.toString(), remove, {}});
        return {};
    }
    QString valueLine(QStringView name, bool remove, quint32 type, QByteArray& data) override {
        m_document.keys.back().values.push_back(ValueChange{name.toString(), remove, type, std::move(data)});
        return {};
    }

private:
    Document& m_document;
};

// Exact comparison, inline: most components of a path repeat those of the one before.
inline bool sameUnits(QStringView a, QStringView b) {
    return a.size() == b.size() &&
           std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0;
}

// Applies sections straight to a tree. Remembers the keys of the previous path, because files list
// keys depth-first and most paths extend the one before.
class TreeBuilder : public ParseHandler {
public:
    explicit TreeBuilder(KeyTree& tree) : m_tree(tree) {}

    QString keySection(QStringView path, bool remove) override {
        if (remove) {
            m_tree.deleteSubtree(path);
            m_chain.clear();
            m_current = nullptr;
            return {};
        }
        Key* key = &m_tree.top();
        size_t depth = 0;
        const char16_t* p = path.utf16();
        const char16_t* const end = p + path.size();
        for (;;) {
            const char16_t* stop = findAscii(p, end, '\\');
            const QStringView part(p, stop - p);
            if (depth < m_chain.size() && sameUnits(m_chain[depth]->name(), part)) {
                key = m_chain[depth];
            } else {
                m_chain.resize(depth);
                key = depth == 0 ? key->ensureSubkey(canonicalRootName(part))
                                 : key->ensureSubkey(part, m_names);
                m_chain.push_back(key);
            }
            ++depth;
            if (stop == end)
                break;
            p = stop + 1;
        }
        m_chain.resize(depth);
        m_current = key;
        return {};
    }

    QString valueLine(QStringView name, bool remove, quint32 type, QByteArray& data) override {
        if (remove)
            m_current->removeValue(name);
        else
            m_current->setValue(name, type, std::move(data), m_names);
        return {};
    }

private:
    KeyTree& m_tree;
    std::vector<Key*> m_chain;
    Key* m_current = nullptr;
    NameCache m_names;
};

} // namespace

QString ParseError::toString() const {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
}

bool parse(const QByteArray& bytes, ParseHandler& handler, ParseError* error, Format* format) {
    QString storage;
    QStringView text;
    ParseError decodeError;
    if (!decodeText(bytes, &storage, &text, &decodeError)) {
        if (error)
            *error = decodeError;
        return false;
    }
    return Parser(text, handler).run(error, format);
}

bool parseFile(const QString& path, ParseHandler& handler, ParseError* error, Format* format,
               qint64 chunkBytes) {
    QFile file(path);
    QString readError;
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = {0, info.exists() && !info.isFile()
                             ? QStringLiteral("%1 is not a regular file").arg(path)
                             : QStringLiteral("cannot open %1: %2").arg(path, file.errorString())};
        return false;
    }
    char bom[2] = {0, 0};
    const bool utf16le = file.read(bom, 2) == 2 && uchar(bom[0]) == 0xff && uchar(bom[1]) == 0xfe;
    if (utf16le && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // Checked up front, as for bytes in memory, so that nothing is handled from such a file.
        if (file.size() % 2 != 0) {
            if (error)
                *error = {0, QStringLiteral("the file ends in the middle of a UTF-16 character")};
            return false;
        }
        return Parser(&file, chunkBytes, handler).run(error, format);
    }
    // Other encodings are rare and small (hand-written or REGEDIT4 files): decode them whole.
    file.close();
    QByteArray bytes;
    if (!readFileBytes(path, &bytes, &readError)) {
        if (error)
            *error = {0, readError};
        return false;
    }
    return parse(bytes, handler, error, format);
}

bool readDocument(const QByteArray& bytes, Document* document, ParseError* error) {
    Document parsed;
    DocumentBuilder builder(parsed);
    if (!parse(bytes, builder, error, &parsed.format))
        return false;
    *document = std::move(parsed);
    return true;
}

void merge(KeyTree& tree, const Document& document) {
    TreeBuilder builder(tree);
    for (const KeyChange& key : document.keys) {
        builder.keySection(key.path, key.remove);
        for (const ValueChange& value : key.values) {
            QByteArray data = value.data;
            builder.valueLine(value.name, value.remove, value.type, data);
        }
    }
}

namespace {
class NullHandler : public ParseHandler {
public:
    QString keySection(QStringView, bool) override { return {}; }
    QString valueLine(QStringView, bool, quint32, QByteArray&) override { return {}; }
};
} // namespace

bool mergeBytes(KeyTree& tree, const QByteArray& bytes, ParseError* error, ParseHandler* check) {
    NullHandler null;
    if (!parse(bytes, check ? *check : null, error))
        return false;
    TreeBuilder builder(tree);
    return parse(bytes, builder, error); // cannot fail now: same bytes, same parser
}

bool mergeSections(KeyTree& tree, const QByteArray& bytes, ParseError* error) {
    TreeBuilder builder(tree);
    return parse(bytes, builder, error);
}

bool loadTree(const QByteArray& bytes, KeyTree* tree, ParseError* error) {
    tree->clear();
    TreeBuilder builder(*tree);
    if (parse(bytes, builder, error))
        return true;
    tree->clear();
    return false;
}

bool loadTreeFile(const QString& path, KeyTree* tree, ParseError* error, qint64 chunkBytes) {
    tree->clear();
    TreeBuilder builder(*tree);
    if (parseFile(path, builder, error, nullptr, chunkBytes))
        return true;
    tree->clear();
    return false;
}

bool readFileBytes(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes) {
    auto refuse = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // A link to a device such as /dev/zero would otherwise be read until memory runs out.
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return refuse(QStringLiteral("%1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    if (maxBytes >= 0 && size > maxBytes)
        return refuse(
            QStringLiteral("%1 is too large (%2 bytes, at most %3)").arg(path).arg(size).arg(maxBytes));
    // Bounded by the size seen at open: a file that grows meanwhile is not followed.
    *bytes = file.read(size);
    if (file.error() != QFileDevice::NoError || bytes->size() != size)
        return refuse(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace regfile
