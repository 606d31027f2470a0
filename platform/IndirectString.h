#pragma once

#include <QHash>
#include <QString>
#include <memory>

// Menu texts that the registry keeps as a reference into a library's string table, "@file,-id",
// instead of the text itself.
class IndirectStringResolver {
public:
    virtual ~IndirectStringResolver() = default;
    // The text that `indirect` refers to; empty when it is no such reference or cannot be resolved.
    virtual QString resolve(const QString& indirect) const = 0;
};

// Resolves references from a fixed table instead of the libraries themselves. One line per text:
// "file,-id", a tab, the text; lines starting with '#' are comments. The file is matched by its name
// alone and without regard to case, since references name it with or without a folder.
class TableIndirectStringResolver : public IndirectStringResolver {
public:
    explicit TableIndirectStringResolver(const QString& table);
    // "shell32.dll,-8506" for "@%SystemRoot%\system32\SHELL32.dll,-8506"; empty unless of the
    // form "@file,-id" (a ";v" suffix of a versioned reference is ignored).
    static QString lookupKey(const QString& indirect);
    QString resolve(const QString& indirect) const override;

private:
    QHash<QString, QString> m_texts;
};

// The resolver of this face: the system's own on Windows, the sandbox's table elsewhere.
std::shared_ptr<IndirectStringResolver> createSystemIndirectStringResolver();
