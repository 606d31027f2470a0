/*
 * Runs a reg-style command for EXPORT, DELETE and IMPORT on the sandbox hive, printing
 * Windows-worded messages and returning 0 or 1. run parses the arguments into a Command and
 * dispatches. Each operation opens a HiveStore under its lock and takes one of two paths: on a
 * sorted hive it finds byte ranges with SectionIndex and copies or splices them; otherwise it
 * loads the whole tree, edits it and saves it back sorted. Prompts are shown only after the lock
 * is released, and a deletion takes the lock again and looks the key up afresh before changing
 * anything.
 */
#include "tools/reg/RegTool.h"

#include "regfile/RegParser.h"
#include "regfile/RegTree.h"
#include "regfile/RegWriter.h"
#include "regfile/SectionIndex.h"
#include "tools/reg/HiveStore.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

// The one root the hive holds; import sections naming any other root are refused.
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
    // Only the first unknown two-character switch is kept; later ones are treated as positional
    // arguments.
    QString unknownSwitch;
};

// A switch is only what the tool knows as one: file paths of this system begin with "/" too.
Command parseArguments(const QStringList& args) {
    Command c;
    // The operation is upper-cased, so "export" and "Export" both select EXPORT.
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

// Collects the keys an import names, after checking that each lies in the sandbox's one root.
class ImportCheck : public regfile::ParseHandler {
public:
    // Returns the reason a section is refused, or an empty string when it is accepted.
    QString keySection(QStringView path, bool remove) override {
        QStringList parts;
        if (!regfile::splitKeyPath(path, &parts) || parts.first() != kClassesRoot)
            return QStringLiteral("outside HKEY_CLASSES_ROOT");
        // "[-HKEY_CLASSES_ROOT]" has one part and is refused.
        if (remove && parts.size() < 2)
            return QStringLiteral("a root key cannot be deleted");
        // Every section's key is kept in file order, repeats and deletions included; topmostKeys
        // reduces them.
        keys.push_back(std::move(parts));
        return {};
    }
    // Value lines pass unchecked; only their key sections matter here.
    QString valueLine(QStringView, bool, quint32, QByteArray&) override { return {}; }

    std::vector<QStringList> keys;
};

// The keys of `keys` that no other one of them lies below, in the registry's order: the subtrees
// that an import may change.
std::vector<QStringList> topmostKeys(std::vector<QStringList> keys) {
    // After the sort each key is compared only with the last key kept.
    std::sort(keys.begin(), keys.end(),
              [](const QStringList& a, const QStringList& b) { return regfile::compareKeyPaths(a, b) < 0; });
    std::vector<QStringList> top;
    for (QStringList& key : keys) {
        if (!top.empty()) {
            const QStringList& last = top.back();
            // A shorter key cannot lie below the last one; an equal-length key with all names
            // equal is a repeat and is dropped too. For A, A\B, A\B\C, D in that order, A and D
            // are kept.
            bool below = key.size() >= last.size();
            for (qsizetype i = 0; below && i < last.size(); ++i)
                below = regfile::compareKeyNames(key[i], last[i]) == 0;
            if (below)
                continue;
        }
        top.push_back(std::move(key));
    }
    return top;
}

QByteArray exportHeader() {
    // UTF-16 with a byte-order mark: 41 code units plus the terminating null; subtracting one unit
    // gives 82 bytes without the null.
    const char16_t text[] = u"\xfeffWindows Registry Editor Version 5.00\r\n\r\n";
    return QByteArray(reinterpret_cast<const char*>(text), qsizetype(sizeof text - sizeof text[0]));
}

class Tool {
public:
    Tool(QTextStream& in, QTextStream& out, QTextStream& err, const QString& hivePath, FileOps& files)
        : m_in(in), m_out(out), m_err(err), m_hivePath(hivePath), m_files(files) {}

    int run(const QStringList& args) {
        // No arguments at all is a syntax error with the generic usage hint.
        if (args.isEmpty())
            return syntaxError(QString());
        const Command c = parseArguments(args);
        // "/?" as the first argument prints the general usage and returns 0.
        if (c.operation == QLatin1String("/?") || c.operation == QLatin1String("-?"))
            return usage(QString());
        if (c.operation != QLatin1String("EXPORT") && c.operation != QLatin1String("DELETE") &&
            c.operation != QLatin1String("IMPORT")) {
            m_err << "ERROR: Invalid argument/option - '" << args.first() << "'.\n"
                  << "Type \"REG /?\" for usage.\n";
            return 1;
        }
        // Help is checked before the unknown switch, so "REG EXPORT /? /x" prints the usage.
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
    // Where a key's sections are in the stand-in's own sorted hive.
    enum class Lookup { Found, Missing, Failed };
    // Indexes the open hive; a hive without the export header, or one the index cannot walk,
    // counts as unreadable.
    Lookup locate(HiveStore& store, const QStringList& key, regfile::SectionIndex::Range* range) {
        regfile::SectionIndex index(store.file());
        if (!index.hasExportHeader() || !index.subtree(key, range)) {
            m_err << kAccess << "\n(the hive " << m_hivePath << " cannot be read)\n";
            return Lookup::Failed;
        }
        return range->found ? Lookup::Found : Lookup::Missing;
    }

    int exportKey(const Command& c) {
        // EXPORT takes exactly a key and a file; /f is refused.
        if (c.positional.size() != 2 || c.force)
            return syntaxError(c.operation);
        QStringList key;
        if (!keyPath(c.positional[0], &key))
            return invalidKey(c.operation);
        const QString& file = c.positional[1];

        HiveStore store(m_hivePath, m_files);
        if (!openLocked(store, false))
            return 1;
        regfile::KeyTree tree;
        const regfile::Key* found = nullptr;
        regfile::SectionIndex::Range range;
        // Sorted hive: only the key's range is located. Otherwise the whole tree is loaded and
        // searched.
        if (store.isSorted()) {
            const Lookup lookup = locate(store, key, &range);
            if (lookup == Lookup::Failed)
                return 1;
            if (lookup == Lookup::Missing)
                return fail(kNotFound);
        } else {
            if (!load(store, &tree))
                return 1;
            if (!(found = find(tree, key)))
                return fail(kNotFound);
        }
        // The open hive stays readable as it is now, so the lock need not wait for a person.
        store.unlock();
        // /y skips the prompt; the question is asked only when the file exists.
        if (!c.yes && QFileInfo::exists(file) &&
            !confirm(QStringLiteral("File %1 already exists. Overwrite (Yes/No)?").arg(file)))
            return canceled();
        // The export goes through AtomicFile, so a failed export leaves an existing file as it
        // was.
        AtomicFile output(m_files);
        bool ok = output.open(file);
        // found is set only on the loaded-tree path; on the sorted path the file is the header
        // plus the hive's bytes for the range, copied from the still-open handle.
        if (ok && found) {
            AtomicFileDevice sink(output);
            ok = regfile::writeExport(*found, sink);
        } else if (ok) {
            ok = output.write(exportHeader()) &&
                 output.copy(store.file().handle(), range.begin, range.end - range.begin);
        }
        // commit is skipped once a step failed. error() picks the message: a full disk or denied
        // access gets its own text, and any other failure, errno 0 included, gets kWriteFile.
        if (!ok || !output.commit())
            return fail(windowsErrorText(output.error(), kWriteFile));
        return succeed();
    }

    int deleteKey(const Command& c) {
        // DELETE takes exactly a key; /y is refused.
        if (c.positional.size() != 1 || c.yes)
            return syntaxError(c.operation);
        QStringList key;
        if (!keyPath(c.positional[0], &key) || key.size() < 2) // a root key cannot be deleted
            return invalidKey(c.operation);
        HiveStore store(m_hivePath, m_files);
        // Without /f the key is checked under a shared lock, the lock is released for the prompt,
        // and the exclusive lock below is taken before looking again, since the hive may change
        // while the person answers.
        if (!c.force) {
            if (!openLocked(store, false))
                return 1;
            const int missing = checkMissing(store, key);
            if (missing >= 0)
                return missing;
            store.unlock();
            if (!confirm(
                    QStringLiteral("Permanently delete the registry key %1 (Yes/No)?").arg(c.positional[0])))
                return canceled();
        }
        // open runs again inside openLocked, refreshing the file handle and the sorted flag.
        if (!openLocked(store, true))
            return 1;
        HiveStore::Failure failure;
        if (store.isSorted()) {
            regfile::SectionIndex::Range range;
            const Lookup lookup = locate(store, key, &range);
            if (lookup == Lookup::Failed)
                return 1;
            if (lookup == Lookup::Missing)
                return fail(kNotFound);
            // One splice with empty bytes drops the key's range, i.e. its whole subtree.
            if (!store.save({HiveStore::Splice{range.begin, range.end, QByteArray()}}, &failure))
                return hiveWriteFailed(failure);
            return succeed();
        }
        regfile::KeyTree tree;
        if (!load(store, &tree))
            return 1;
        regfile::Key* found = find(tree, key);
        if (!found)
            return fail(kNotFound);
        // The key has at least two parts and was found, so its parent exists.
        found->parent()->removeSubkey(found->name());
        if (!store.save(tree, &failure))
            return hiveWriteFailed(failure);
        return succeed();
    }

    // 1 after printing why the key cannot be deleted, -1 when it is there.
    int checkMissing(HiveStore& store, const QStringList& key) {
        if (store.isSorted()) {
            regfile::SectionIndex::Range range;
            const Lookup lookup = locate(store, key, &range);
            // Found gives -1; missing prints kNotFound and gives 1; an unreadable hive has already
            // printed its error.
            return lookup == Lookup::Found ? -1 : lookup == Lookup::Missing ? fail(kNotFound) : 1;
        }
        regfile::KeyTree tree;
        if (!load(store, &tree))
            return 1;
        return find(tree, key) ? -1 : fail(kNotFound);
    }

    int importFile(const Command& c) {
        // IMPORT takes exactly a file; /y and /f are refused.
        if (c.positional.size() != 1 || c.yes || c.force)
            return syntaxError(c.operation);
        HiveStore store(m_hivePath, m_files);
        // The exclusive lock is held from before the file is read until the hive is saved.
        if (!openLocked(store, true))
            return 1;
        QByteArray bytes;
        QString error;
        // An unreadable import file leaves the hive untouched.
        if (!regfile::readFileBytes(c.positional[0], &bytes, &error))
            return fail(kOpenFile);
        // The sandbox holds HKEY_CLASSES_ROOT only; a file naming another root, or deleting the root
        // itself, changes nothing. Nothing is applied unless the whole file parses.
        ImportCheck check;
        regfile::ParseError parseError;
        if (!regfile::parse(bytes, check, &parseError))
            return fail(kAccess);
        const std::vector<QStringList> top = topmostKeys(std::move(check.keys));
        HiveStore::Failure failure;
        // A topmost key with one part is the root itself, which may touch every key, so the splice
        // path is not taken.
        const bool wholeRoot =
            std::any_of(top.begin(), top.end(), [](const QStringList& k) { return k.size() < 2; });
        if (store.isSorted() && !wholeRoot) {
            std::vector<HiveStore::Splice> splices;
            if (!spliceImport(store, bytes, top, &splices))
                return 1;
            // The import bytes are no longer needed once the splices hold their output.
            bytes.clear();
            if (!store.save(splices, &failure))
                return hiveWriteFailed(failure);
            return succeed();
        }
        regfile::KeyTree tree;
        if (!load(store, &tree))
            return 1;
        regfile::mergeSections(tree, bytes, &parseError); // cannot fail: the same bytes parsed above
        bytes.clear();
        if (!store.save(tree, &failure))
            return hiveWriteFailed(failure);
        return succeed();
    }

    // Reads only the subtrees the import changes into a small tree, applies the import there and
    // turns each changed subtree into a splice of the hive. A key the import creates below keys the
    // hive lacks brings those keys along, each written once, where the sorted order puts them.
    bool spliceImport(HiveStore& store, const QByteArray& import, const std::vector<QStringList>& top,
                      std::vector<HiveStore::Splice>* splices) {
        // Every failure here is reported as an unreadable hive, and nothing is written.
        regfile::SectionIndex index(store.file());
        if (!index.hasExportHeader()) {
            m_err << kAccess << "\n(the hive " << m_hivePath << " cannot be read)\n";
            return false;
        }
        regfile::KeyTree tree;
        std::vector<regfile::SectionIndex::Range> ranges(top.size());
        std::vector<qsizetype> present(top.size()); // leading components that exist in the hive
        regfile::ParseError parseError;
        for (size_t i = 0; i < top.size(); ++i) {
            regfile::SectionIndex::Range& range = ranges[i];
            // The range is kept whether or not the key exists; its bounds become the splice's.
            if (!index.subtree(top[i], &range))
                return readFailed();
            if (range.found) {
                QByteArray sections;
                // The found subtree is parsed into the small tree; the header is prepended because
                // only the sections are read.
                if (!index.read(range.begin, range.end, &sections) ||
                    !regfile::mergeSections(tree, exportHeader() + sections, &parseError))
                    return readFailed();
                present[i] = top[i].size();
                continue;
            }
            // The deepest ancestor that exists, spelled as the hive spells it.
            present[i] = 0;
            // For a missing A\B\C with A\B missing and A present, the loop stops at depth 1 with
            // present 1 and creates A in the tree; if even depth 1 is missing, present stays 0.
            for (qsizetype depth = top[i].size() - 1; depth >= 1; --depth) {
                regfile::SectionIndex::Range ancestor;
                if (!index.subtree(top[i].mid(0, depth), &ancestor))
                    return readFailed();
                if (ancestor.found) {
                    // The hive's own spelling is used, so sections written later keep the existing
                    // case of those names.
                    tree.createPath(ancestor.path);
                    present[i] = depth;
                    break;
                }
            }
        }
        regfile::mergeSections(tree, import, &parseError); // parsed once already
        std::vector<const regfile::Key*> written;
        for (size_t i = 0; i < top.size(); ++i) {
            HiveStore::Splice splice{ranges[i].begin, ranges[i].end, QByteArray()};
            const regfile::Key* key = &tree.top();
            // Walks down top[i] in the merged tree: at full depth it writes the key's whole
            // subtree, and above it each key the hive lacks, alone and only once across all
            // splices.
            for (qsizetype depth = 1; key && depth <= top[i].size(); ++depth) {
                key = key->subkey(top[i][depth - 1]);
                if (!key)
                    break;
                // With a hive holding A only and an import adding A\B\C and A\B\D, both are
                // topmost with present 1: the first splice writes B then C's subtree; the second
                // finds B in written and writes only D's subtree.
                if (depth == top[i].size())
                    splice.bytes += regfile::sectionBytes(*key, true);
                else if (depth > present[i] &&
                         std::find(written.begin(), written.end(), key) == written.end()) {
                    splice.bytes += regfile::sectionBytes(*key, false);
                    written.push_back(key);
                }
            }
            // A key the import deleted is not in the tree, so its splice has empty bytes and
            // removes the range.
            splices->push_back(std::move(splice));
        }
        return true;
    }

    bool readFailed() {
        m_err << kAccess << "\n(the hive " << m_hivePath << " cannot be read)\n";
        return false;
    }

    int hiveWriteFailed(const HiveStore::Failure& failure) {
        // The errno picks disk-full or access-denied wording, else kAccess, followed by the
        // detailed message.
        m_err << windowsErrorText(failure.error, kAccess) << "\n(" << failure.message << ")\n" << Qt::flush;
        return 1;
    }

    // Accepts HKEY_CLASSES_ROOT\... and HKCR\... (any case, trailing backslashes ignored).
    static bool keyPath(QString text, QStringList* parts) {
        // "HKCR\x\\" becomes "HKCR\x".
        while (text.endsWith(u'\\'))
            text.chop(1);
        if (!regfile::splitKeyPath(text, parts))
            return false;
        // Any of these roots passes as a valid name; the hive itself holds only HKEY_CLASSES_ROOT.
        static const QStringList roots{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                       "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
        return roots.contains(parts->first());
    }

    static regfile::Key* find(const regfile::KeyTree& tree, const QStringList& parts) {
        // The const_cast lets callers with a mutable tree edit the found key, as deleteKey does.
        regfile::Key* key = &const_cast<regfile::KeyTree&>(tree).top();
        for (const QString& part : parts) {
            key = key->subkey(part);
            if (!key)
                return nullptr;
        }
        return key;
    }

    bool openLocked(HiveStore& store, bool exclusive) {
        QString error;
        if (m_hivePath.isEmpty())
            error = QStringLiteral("no sandbox: OLVEX_SANDBOX is not set");
        else if (store.lock(exclusive, &error) && store.open(&error))
            return true;
        // Every lock or open failure is printed under kAccess with its detail in parentheses.
        m_err << kAccess << "\n(" << error << ")\n";
        return false;
    }

    bool load(HiveStore& store, regfile::KeyTree* tree) {
        QString error;
        if (store.load(tree, &error))
            return true;
        m_err << kAccess << "\n(" << error << ")\n";
        return false;
    }

    // Asks until the answer is yes or no; the end of the input counts as no.
    bool confirm(const QString& question) {
        for (;;) {
            m_out << question << ' ' << Qt::flush;
            const QString answer = m_in.readLine();
            // A null line means the input ended; the prompt's line is finished before answering
            // no.
            if (answer.isNull()) {
                m_out << '\n';
                return false;
            }
            // " YES " is accepted; any other answer repeats the question.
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
        // Cancelling prints on standard output but still returns 1.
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
        // Usage returns 0 whichever text it printed.
        return 0;
    }

    QTextStream& m_in;
    QTextStream& m_out;
    QTextStream& m_err;
    QString m_hivePath;
    FileOps& m_files;
};

} // namespace

int runRegTool(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err,
               const QString& hivePath, FileOps& files) {
    // Both streams are flushed after each run, so all output is written before the caller
    // continues.
    const int code = Tool(in, out, err, hivePath, files).run(args);
    out.flush();
    err.flush();
    return code;
}
