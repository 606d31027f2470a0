/*
 * Builds a lookup table from tab-separated lines keyed through lookupKey, and normalises each
 * reference with the same function, so table lines and registry references meet on the lower-case
 * file name plus the id.
 */
#include "platform/IndirectString.h"

#include <QRegularExpression>

TableIndirectStringResolver::TableIndirectStringResolver(const QString& table) {
    const QStringList lines = table.split(QLatin1Char('\n'));
    // Lines are taken by value so that the carriage return of CRLF text can be chopped.
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line without a tab, or one that starts with a tab and so has an empty file part, is
        // skipped.
        if (line.startsWith(QLatin1Char('#')) || tab <= 0)
            continue;
        // The '@' is added because lookupKey accepts only the reference form. A later line with
        // the same key replaces an earlier one.
        const QString key = lookupKey(QLatin1Char('@') + line.left(tab));
        const QString text = line.mid(tab + 1);
        if (!key.isEmpty() && !text.isEmpty())
            m_texts.insert(key, text);
    }
}

QString TableIndirectStringResolver::lookupKey(const QString& indirect) {
    // The id follows the last comma: folder names may hold commas themselves.
    static const QRegularExpression form(QStringLiteral("^@(.*[^\\\\/]),(-?[0-9]+)(;.*)?$"));
    // Group 1 must not end in a slash or backslash, group 2 is the signed id, and the optional ';'
    // suffix in group 3 is dropped.
    const QRegularExpressionMatch match = form.match(indirect);
    if (!match.hasMatch())
        return QString();
    QString file = match.captured(1);
    // Only the part after the last slash or backslash remains; with neither, lastIndexOf gives -1
    // and mid(0) keeps the whole name.
    file = file.mid(qMax(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/'))) + 1);
    return file.toLower() + QLatin1Char(',') + match.captured(2);
}

QString TableIndirectStringResolver::resolve(const QString& indirect) const {
    const QString key = lookupKey(indirect);
    return key.isEmpty() ? QString() : m_texts.value(key);
}
