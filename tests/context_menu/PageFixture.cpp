/*
 * Builds a context-menu page over an in-memory registry with two verbs, and makes rule.json bytes,
 * archive export files and info files for the page tests. The constructor writes rule.json, if one
 * is asked for, before it creates the page, so the rules are in place when the page is made. The
 * accessors read the status label and rule.json back afterwards.
 */
#include "PageFixture.h"

#include "platform/HiveRegistryReader.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QWidget>

const QString kViewerKey = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\ViewerOpen");
const QString kScanKey = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\AvScan");

PageFixture::PageFixture(const QByteArray& ruleJson) {
    // A null array means no rule.json at all. An empty but non-null array still writes an empty
    // file.
    if (!ruleJson.isNull())
        m_root.writeRules(ruleJson);

    const std::shared_ptr<RegistryReader> registry =
        HiveRegistryReader::fromText(QStringLiteral(R"(Windows Registry Editor Version 5.00

[HKEY_CLASSES_ROOT\*\shell\ViewerOpen]
"MUIVerb"="Open in Viewer"

[HKEY_CLASSES_ROOT\*\shell\ViewerOpen\command]
@="viewer.exe \"%1\""

[HKEY_CLASSES_ROOT\*\shell\AvScan]
"MUIVerb"="Scan with antivirus"

[HKEY_CLASSES_ROOT\*\shell\AvScan\command]
@="av.exe \"%1\""
)"));
    // The tool path names a file in the fixture root that this fixture never creates.
    m_page = makePage(registry, {true, path(QStringLiteral("no-such-reg-tool"))});
}

QByteArray PageFixture::ruleJsonBytes() const {
    QFile file(ruleJsonPath());
    // A missing or unreadable file gives empty bytes. ruleJson then returns an empty object,
    // because parsing fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject PageFixture::ruleJson() const {
    return QJsonDocument::fromJson(ruleJsonBytes()).object();
}

QString PageFixture::status() const {
    const QLabel* label = ContextMenuTestAccess::status(*m_page);
    // If the page has no status label, the result is an empty string.
    return label ? label->text() : QString();
}

QByteArray ruleJsonWith(const QStringList& forceKeep, const QString& disabledFolder) {
    // Besides the three filtering lists, the file carries members such as reviewer_note and
    // schema_comment that the program does not define, so tests can check that every writer keeps
    // them.
    QJsonObject filtering{{QStringLiteral("force_keep_keywords"), QJsonArray::fromStringList(forceKeep)},
                          {QStringLiteral("skip_keywords"), QJsonArray{QStringLiteral("scan")}},
                          {QStringLiteral("exact_skip_list"), QJsonArray{QStringLiteral("edit")}},
                          {QStringLiteral("reviewer_note"), QStringLiteral("kept by writers")}};
    QJsonObject root{
        {QStringLiteral("filtering"), filtering},
        {QStringLiteral("name_cleaning"),
         QJsonObject{{QStringLiteral("remove_regex"), QStringLiteral("\\s*\\(&\\w\\)")},
                     {QStringLiteral("mappings"),
                      QJsonArray{QJsonObject{{QStringLiteral("regex"), QStringLiteral("^viewer")},
                                             {QStringLiteral("name"), QStringLiteral("Viewer")}}}}}},
        {QStringLiteral("schema_comment"), QStringLiteral("unknown members survive")}};
    // A null folder leaves out the whole config object. An empty but non-null folder writes
    // disabled_folder as "".
    if (!disabledFolder.isNull())
        root.insert(QStringLiteral("config"),
                    QJsonObject{{QStringLiteral("disabled_folder"), disabledFolder},
                                {QStringLiteral("theme"), QStringLiteral("light")}});
    // Compact on purpose: a rewrite is indented, so it shows in the bytes.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray exportOf(const QString& keyPath) {
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[") + keyPath +
                         QStringLiteral("]\r\n\"MUIVerb\"=\"Archived\"\r\n\r\n[") + keyPath +
                         QStringLiteral("\\command]\r\n@=\"tool.exe \\\"%1\\\"\"\r\n\r\n");
    // Each code unit is written low byte first, so the output is UTF-16LE on any host. For
    // example, 'A' (0x41) becomes 41 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

QByteArray infoOf(const QString& keyPath, const QString& displayName) {
    // Two lines with no trailing newline: the key path, then the display name.
    return (keyPath + QLatin1Char('\n') + displayName).toUtf8();
}

void closeModalWidgets() {
    // At most ten closes, so a widget that refuses to close, or opens another, cannot loop
    // forever.
    for (int guard = 0; guard < 10; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        modal->close();
    }
}
