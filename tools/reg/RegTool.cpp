#include "RegTool.h"

#include "HiveStore.h"
#include "RegParser.h"
#include "RegTree.h"
#include "RegWriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

const QLatin1String kClassesRoot("HKEY_CLASSES_ROOT");

const char* const kSuccess = "The operation completed successfully.";
const char* const kCanceled = "The operation was canceled by the user.";
const char* const kNotFound = "ERROR: The system was unable to find the specified registry key or value.";
const char* const kAccess = "ERROR: Error accessing the registry.";
const char* const kOpenFile = "ERROR: Error opening the file. There may be a disk or file system error.";
const char* const kWriteFile =
    "ERROR: Unable to write to the file. There may be a disk or file system error.";

struct Command {
    QString operation; // upper case
    QStringList positional;
    bool yes = false;   // /y
    bool force = false; // /f
    bool help = false;  // /?
    QString unknownSwitch;
};

// A switch is only what the tool knows as one: file paths of this system begin with "/" too.
Command parseArguments(const QStringList& args) {
    Command c;
    c.operation = args.value(0).toUpper();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString lower = a.toLower();
        if (lower == QLatin1String("/y") || lower == QLatin1String("-y"))
            c.yes = true;
        else if (lower == QLatin1String("/f") || lower == QLatin1String("-f"))
            c.force = true;
        else if (lower == QLatin1String("/?") || lower == QLatin1String("-?"))
            c.help = true;
        else if (lower == QLatin1String("/reg:32") || lower == QLatin1String("/reg:64"))
            continue; // one registry view in the sandbox
        else if ((a.startsWith(u'/') || a.startsWith(u'-')) && a.size() == 2 && c.unknownSwitch.isEmpty())
            c.unknownSwitch = a;
        else
            c.positional << a;
    }
    return c;
}

class Tool {
public:
    Tool(QTextStream& in, QTextStream& out, QTextStream& err, const QString& hivePath)
        : m_in(in), m_out(out), m_err(err), m_hivePath(hivePath) {}

    int run(const QStringList& args) {
        if (args.isEmpty())
            return syntaxError(QString());
        const Command c = parseArguments(args);
        if (c.operation == QLatin1String("/?") || c.operation == QLatin1String("-?"))
            return usage(QString());
        if (c.operation != QLatin1String("EXPORT") && c.operation != QLatin1String("DELETE") &&
            c.operation != QLatin1String("IMPORT")) {
            m_err << "ERROR: Invalid argument/option - '" << args.first() << "'.\n"
                  << "Type \"REG /?\" for usage.\n";
            return 1;
        }
        if (c.help)
            return usage(c.operation);
        if (!c.unknownSwitch.isEmpty()) {
            m_err << "ERROR: Invalid argument/option - '" << c.unknownSwitch << "'.\n"
                  << "Type \"REG " << c.operation << " /?\" for usage.\n";
            return 1;
        }
        if (c.operation == QLatin1String("EXPORT"))
            return exportKey(c);
        if (c.operation == QLatin1String("DELETE"))
            return deleteKey(c);
        return importFile(c);
    }

private:
    int exportKey(const Command& c) {
        if (c.positional.size() != 2 || c.force)
            return syntaxError(c.operation);
        QStringList key;
        if (!keyPath(c.positional[0], &key))
            return invalidKey(c.operation);
        const QString& file = c.positional[1];

        regfile::KeyTree tree;
        HiveStore store(m_hivePath);
        if (!loadLocked(store, false, &tree))
            return 1;
        store.unlock(); // the prompt below may wait for a person
        const regfile::Key* found = find(tree, key);
        if (!found)
            return fail(kNotFound);
        if (!c.yes && QFileInfo::exists(file) &&
            !confirm(QStringLiteral("File %1 already exists. Overwrite (Yes/No)?").arg(file)))
            return canceled();
        QSaveFile output(file);
        QString error;
        if (!output.open(QIODevice::WriteOnly) || !regfile::writeExport(*found, output, &error) ||
            !output.commit())
            return fail(kWriteFile);
        return succeed();
    }

    int deleteKey(const Command& c) {
        if (c.positional.size() != 1 || c.yes)
            return syntaxError(c.operation);
        QStringList key;
        if (!keyPath(c.positional[0], &key) || key.size() < 2) // a root key cannot be deleted
            return invalidKey(c.operation);
        HiveStore store(m_hivePath);
        regfile::KeyTree tree;
        if (!c.force) {
            if (!loadLocked(store, false, &tree))
                return 1;
            store.unlock();
            if (!find(tree, key))
                return fail(kNotFound);
            if (!confirm(
                    QStringLiteral("Permanently delete the registry key %1 (Yes/No)?").arg(c.positional[0])))
                return canceled();
        }
        if (!loadLocked(store, true, &tree))
            return 1;
        regfile::Key* found = find(tree, key);
        if (!found)
            return fail(kNotFound);
        found->parent()->removeSubkey(found->name());
        return save(store, tree);
    }

    int importFile(const Command& c) {
        if (c.positional.size() != 1 || c.yes || c.force)
            return syntaxError(c.operation);
        // The sandbox holds HKEY_CLASSES_ROOT only; a file naming another root, or deleting the root
        // itself, changes nothing.
        class RootCheck : public regfile::ParseHandler {
        public:
            QString keySection(QStringView path, bool remove) override {
                QStringList parts;
                if (!regfile::splitKeyPath(path, &parts) || parts.first() != kClassesRoot)
                    return QStringLiteral("outside HKEY_CLASSES_ROOT");
                if (remove && parts.size() < 2)
                    return QStringLiteral("a root key cannot be deleted");
                return {};
            }
            QString valueLine(QStringView, bool, quint32, QByteArray&) override { return {}; }
        } rootCheck;
        // The hive first: its file buffer is gone before the import file is read, which keeps the
        // peak memory of a large import down.
        HiveStore store(m_hivePath);
        regfile::KeyTree tree;
        if (!loadLocked(store, true, &tree))
            return 1;
        QByteArray bytes;
        QString error;
        if (!regfile::readFileBytes(c.positional[0], &bytes, &error))
            return fail(kOpenFile);
        regfile::ParseError parseError;
        if (!regfile::mergeBytes(tree, bytes, &parseError, &rootCheck))
            return fail(kAccess); // nothing was applied: the hive is not written
        bytes.clear();
        return save(store, tree);
    }

    // Accepts HKEY_CLASSES_ROOT\... and HKCR\... (any case, trailing backslashes ignored).
    static bool keyPath(QString text, QStringList* parts) {
        while (text.endsWith(u'\\'))
            text.chop(1);
        if (!regfile::splitKeyPath(text, parts))
            return false;
        static const QStringList roots{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                       "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
        return roots.contains(parts->first());
    }

    static regfile::Key* find(const regfile::KeyTree& tree, const QStringList& parts) {
        regfile::Key* key = &const_cast<regfile::KeyTree&>(tree).top();
        for (const QString& part : parts) {
            key = key->subkey(part);
            if (!key)
                return nullptr;
        }
        return key;
    }

    bool loadLocked(HiveStore& store, bool exclusive, regfile::KeyTree* tree) {
        QString error;
        if (m_hivePath.isEmpty())
            error = QStringLiteral("no sandbox: OLVEX_SANDBOX is not set");
        else if (store.lock(exclusive, &error) && store.load(tree, &error))
            return true;
        m_err << kAccess << "\n";
        m_err << "(" << error << ")\n";
        return false;
    }

    int save(HiveStore& store, const regfile::KeyTree& tree) {
        QString error;
        if (!store.save(tree, &error)) {
            m_err << kAccess << "\n(" << error << ")\n";
            return 1;
        }
        return succeed();
    }

    // Asks until the answer is yes or no; the end of the input counts as no.
    bool confirm(const QString& question) {
        for (;;) {
            m_out << question << ' ' << Qt::flush;
            const QString answer = m_in.readLine();
            if (answer.isNull()) {
                m_out << '\n';
                return false;
            }
            const QString a = answer.trimmed().toLower();
            if (a == QLatin1String("y") || a == QLatin1String("yes"))
                return true;
            if (a == QLatin1String("n") || a == QLatin1String("no"))
                return false;
        }
    }

    int succeed() {
        m_out << kSuccess << "\n" << Qt::flush;
        return 0;
    }
    int canceled() {
        m_out << kCanceled << "\n" << Qt::flush;
        return 1;
    }
    int fail(const char* message) {
        m_err << message << "\n" << Qt::flush;
        return 1;
    }
    int syntaxError(const QString& operation) {
        m_err << "ERROR: Invalid syntax.\n"
              << "Type \"REG " << (operation.isEmpty() ? QString() : operation + QLatin1Char(' '))
              << "/?\" for usage.\n";
        return 1;
    }
    int invalidKey(const QString& operation) {
        m_err << "ERROR: Invalid key name.\n"
              << "Type \"REG " << operation << " /?\" for usage.\n";
        return 1;
    }
    int usage(const QString& operation) {
        if (operation == QLatin1String("EXPORT"))
            m_out << "REG EXPORT KeyName FileName [/y]\n\n"
                     "  Exports the key with all its subkeys and values to FileName.\n"
                     "  /y  Overwrite an existing file without asking.\n";
        else if (operation == QLatin1String("DELETE"))
            m_out << "REG DELETE KeyName [/f]\n\n"
                     "  Deletes the key with all its subkeys and values.\n"
                     "  /f  Delete without asking for confirmation.\n";
        else if (operation == QLatin1String("IMPORT"))
            m_out << "REG IMPORT FileName\n\n"
                     "  Merges the keys and values of a .reg file into the registry.\n";
        else
            m_out << "REG Operation [Parameter List]\n\n"
                     "  Operation  [ EXPORT | DELETE | IMPORT ]\n\n"
                     "  KeyName    HKCR\\SubKey or HKEY_CLASSES_ROOT\\SubKey\n"
                     "Return Code: (Except for REG COMPARE):\n\n"
                     "  0 - Successful\n  1 - Failed\n";
        return 0;
    }

    QTextStream& m_in;
    QTextStream& m_out;
    QTextStream& m_err;
    QString m_hivePath;
};

} // namespace

int runRegTool(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err,
               const QString& hivePath) {
    const int code = Tool(in, out, err, hivePath).run(args);
    out.flush();
    err.flush();
    return code;
}
