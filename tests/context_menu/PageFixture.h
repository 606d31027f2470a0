#pragma once

#include "ContextMenuTestSupport.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <memory>

// A root folder with "figures" and a rule.json, and a page over a tiny registry held in memory:
// one verb under the all-files group, "Scan with antivirus", hidden by the skip keyword "scan",
// and one verb "Open in Viewer" that every rule set shows.
class PageFixture {
public:
    // ruleJson null: no rule.json at all.
    explicit PageFixture(const QByteArray& ruleJson);

    QString root() const { return m_root.path(); }
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString ruleJsonPath() const { return m_root.ruleJsonPath(); }
    QByteArray ruleJsonBytes() const;
    QJsonObject ruleJson() const;
    ContextMenuWidget& page() { return *m_page; }

    // Status line of the page; "Ready." until the first scan.
    QString status() const;

private:
    TestRoot m_root;
    std::unique_ptr<ContextMenuWidget> m_page;
};

// The key path of the verb "Open in Viewer" and of "Scan with antivirus".
extern const QString kViewerKey;
extern const QString kScanKey;

// A rule.json with the given "filtering"."force_keep_keywords" (and "scan" as skip keyword),
// name-cleaning rules and an unknown member that every writer must keep.
QByteArray ruleJsonWith(const QStringList& forceKeep, const QString& disabledFolder = QString());

// What "reg export" writes for a key with one subkey "command": UTF-16LE with a byte-order mark.
QByteArray exportOf(const QString& keyPath);
// An info file as the program writes it.
QByteArray infoOf(const QString& keyPath, const QString& displayName);

// Closes every modal widget left open by a failed test.
void closeModalWidgets();
