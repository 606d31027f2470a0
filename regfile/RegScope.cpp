#include "regfile/RegScope.h"

#include "regfile/RegParser.h"
#include "regfile/RegTree.h"

namespace regfile {

namespace {

const QLatin1String kClassesRoot("HKEY_CLASSES_ROOT");

// Far beyond the export of any single key; the files checked here come from a folder that anyone
// may have written to, and must not exhaust the memory of an elevated process.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// "." and ".." mean nothing special to the registry, but a path holding them is never one that
// this program wrote, so it is not trusted either.
bool hasDotComponent(const QStringList& parts) {
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    return false;
}

class ScopeHandler : public ParseHandler {
public:
    ScopeHandler(const QStringList& allowed, const QString& allowedText)
        : m_allowed(allowed), m_allowedText(allowedText) {}

    QString keySection(QStringView path, bool remove) override {
        QStringList parts;
        bool inside =
            splitKeyPath(path, &parts) && !hasDotComponent(parts) && parts.size() >= m_allowed.size();
        for (qsizetype i = 0; inside && i < m_allowed.size(); ++i)
            inside = parts[i].compare(m_allowed[i], Qt::CaseInsensitive) == 0;
        if (!inside)
            return QStringLiteral("the key \"%1\" lies outside \"%2\"").arg(path, m_allowedText);
        ++m_keys;
        if (!remove)
            m_written.append(parts.join(QLatin1Char('\\')));
        return {};
    }
    QString valueLine(QStringView, bool, quint32, QByteArray&) override { return {}; }

    int keys() const { return m_keys; }
    QStringList takeWritten() { return std::move(m_written); }

private:
    const QStringList& m_allowed;
    const QString& m_allowedText;
    int m_keys = 0;
    QStringList m_written;
};

ScopeCheck refuse(const QString& error) {
    return ScopeCheck{false, error, {}};
}

} // namespace

ScopeCheck checkScope(const QByteArray& regFileBytes, const QString& allowedKeyPath) {
    QStringList allowed;
    if (!splitKeyPath(allowedKeyPath, &allowed) || hasDotComponent(allowed))
        return refuse(QStringLiteral("invalid key path \"%1\"").arg(allowedKeyPath));
    if (allowed.first() != kClassesRoot || allowed.size() < 2)
        return refuse(QStringLiteral("the key path \"%1\" does not name a key inside HKEY_CLASSES_ROOT")
                          .arg(allowedKeyPath));
    ScopeHandler handler(allowed, allowedKeyPath);
    ParseError error;
    if (!parse(regFileBytes, handler, &error))
        return refuse(error.toString());
    if (handler.keys() == 0)
        return refuse(QStringLiteral("the file changes no registry key"));
    return ScopeCheck{true, QString(), handler.takeWritten()};
}

ScopeCheck checkFileScope(const QString& regFilePath, const QString& allowedKeyPath) {
    QByteArray bytes;
    QString error;
    if (!readFileBytes(regFilePath, &bytes, &error, kMaxFileBytes))
        return refuse(error);
    ScopeCheck check = checkScope(bytes, allowedKeyPath);
    if (!check.ok)
        check.error = QStringLiteral("%1: %2").arg(regFilePath, check.error);
    return check;
}

} // namespace regfile
