// Prints a table: parse throughput on a generated 50 MB hive next to `wc -l` on the same file, and
// wall time and peak memory of one `reg` stand-in call (export, delete, import) on that hive.
#include "platform/HiveRegistryReader.h"
#include "regfile/RegParser.h"
#include "regfile/RegTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The outcome of one child process: wall seconds from just before fork until wait4 returns, the
// peak resident size as ru_maxrss reports it (kilobytes on Linux), and the exit status, or -1 when
// the child did not exit normally, for example when a signal ended it.
struct ChildRun {
    double seconds = 0;
    long peakKb = 0;
    int exitCode = -1;
};

// Runs a program with the given environment addition, measuring wall time and the child's peak RSS.
ChildRun runChild(const QStringList& argv, const QByteArray& envAssignment) {
    // The encoded argument bytes stay in args for the whole call because raw holds pointers into
    // them; execv needs the array to end in a null pointer, hence the last push.
    std::vector<QByteArray> args;
    for (const QString& a : argv)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> raw;
    for (QByteArray& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    QByteArray env = envAssignment;
    ChildRun run;
    QElapsedTimer timer;
    // The clock starts before fork, so each figure includes creating the process as well as the
    // program's own run.
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // putenv stores the pointer itself rather than a copy; env lives in the child's copy of
        // this frame until execv replaces the process image.
        if (!env.isEmpty())
            putenv(env.data());
        // Standard input and output go to /dev/null so a chatty child does not mix its output into
        // the table. Standard error is left alone, so a child's error messages still appear.
        const int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        // execv does not search PATH, so argv[0] must be a full path such as /usr/bin/wc. If the
        // exec fails, the child exits with 127, which shows in the exit column.
        execv(raw[0], raw.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports resource use for this one child, so ru_maxrss is the child's peak and not this
    // process's.
    wait4(pid, &status, 0, &usage);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A parse handler that returns an empty QString for every key section and value line and keeps
// nothing, so the "read + parse" row times the tokenizer without building any tree.
class NullHandler : public regfile::ParseHandler {
public:
    QString keySection(QStringView, bool) override { return {}; }
    QString valueLine(QStringView, bool, quint32, QByteArray&) override { return {}; }
};

// Runs f the given number of rounds and returns the shortest wall time in seconds. Taking the
// minimum drops rounds slowed by cold caches or other load. With zero rounds the result stays at
// 1e9.
template <typename F> double bestOf(int rounds, F f) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString sandbox = work.filePath("sandbox");
    QDir().mkpath(sandbox);
    const QString hive = QDir(sandbox).filePath("HKEY_CLASSES_ROOT.reg");
    // An optional first argument names an existing hive to copy in. Without it, the Python
    // generator, whose paths come from build defines, writes a 50 MB hive with 1000 entries, and a
    // failure there ends the run with 1.
    const QString source = app.arguments().value(1);
    if (!source.isEmpty()) {
        QFile::copy(source, hive);
    } else {
        std::fprintf(stderr, "generating a 50 MB hive...\n");
        if (QProcess::execute(QStringLiteral(OLVEX_PYTHON), {QStringLiteral(OLVEX_HIVEGEN), "--size-mb", "50",
                                                             "--entries", "1000", "-o", hive}) != 0)
            return 1;
    }
    const QString pristine = work.filePath("pristine.reg");
    QFile::copy(hive, pristine);
    // Size in MiB. Every MB/s figure and every RSS ratio below divides by this value; for example,
    // 52428800 bytes gives 50.0.
    const double megabytes = double(QFileInfo(hive).size()) / (1024.0 * 1024.0);

    // wc -l is the baseline: one child that reads the file straight through. Each "vs wc -l" ratio
    // divides by this time, and the child's exit code is not checked.
    const double wc = bestOf(5, [&] { runChild({"/usr/bin/wc", "-l", hive}, QByteArray()); });
    QByteArray bytes;
    QString error;
    double readOnly = bestOf(5, [&] { regfile::readFileBytes(hive, &bytes, &error); });
    NullHandler null;
    // Each round reads the file again, so this row includes the read. Subtracting readOnly from it
    // leaves the tokenizing alone.
    const double tokenize = bestOf(5, [&] {
        regfile::readFileBytes(hive, &bytes, &error);
        regfile::parse(bytes, null, nullptr);
    });
    // Freeing the previous tree is not part of parsing: it happens outside the timed part, and the
    // heap is tidied so each round starts like a fresh process.
    size_t keys = 0;
    // Times a full key-tree build, best of five rounds. With inPieces false the whole file is read
    // into bytes and then parsed. With inPieces true, loadTreeFile takes the path and reads the
    // file itself. Before each round, bytes is cleared and malloc_trim hands freed heap back, so
    // the previous round's buffer does not help or hinder this one.
    auto timeLoad = [&](bool inPieces) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            bytes.clear();
            malloc_trim(0);
            regfile::KeyTree tree;
            regfile::ParseError parseError;
            QElapsedTimer timer;
            timer.start();
            bool ok;
            if (inPieces) {
                ok = regfile::loadTreeFile(hive, &tree, &parseError);
            } else {
                regfile::readFileBytes(hive, &bytes, &error);
                ok = regfile::loadTree(bytes, &tree, &parseError);
            }
            // The timer is read before the tree goes out of scope, so destroying the tree never
            // counts toward the best time.
            best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
            if (!ok)
                std::fprintf(stderr, "parse failed: %s\n", qPrintable(parseError.toString()));
            // keys ends up holding the number of direct subkeys of HKEY_CLASSES_ROOT in the last
            // round's tree, which is printed as the top-level group count.
            keys = tree.find(u"HKEY_CLASSES_ROOT")->subkeys().size();
        }
        return best;
    };
    const double load = timeLoad(false);
    const double loadPieces = timeLoad(true);
    // Drops the last copy of the file held in bytes before the reader and the child processes run.
    bytes.clear();

    // The scanner's pattern: four key opens per top-level group, most of them on missing keys, each
    // open checking whether the hive file changed.
    HiveRegistryReader reader(hive);
    // Opened once outside bestOf, so the one-time load is not part of the scan figure.
    reader.open(QStringLiteral("HKEY_CLASSES_ROOT")); // first load
    qsizetype opens = 0;
    // opens keeps adding child group counts across all three rounds.
    const double scan = bestOf(3, [&] {
        const QStringList groups = reader.open(QStringLiteral("HKEY_CLASSES_ROOT"))->childGroups();
        for (const QString& group : groups) {
            const QString base = QStringLiteral("HKEY_CLASSES_ROOT\\") + group;
            for (const char* suffix : {"\\shell", "\\shellex\\ContextMenuHandlers", "\\Background\\shell",
                                       "\\Background\\shellex\\ContextMenuHandlers"})
                opens += reader.open(base + QLatin1String(suffix))->childGroups().size();
        }
    });

    const QByteArray env = "OLVEX_SANDBOX=" + QFile::encodeName(sandbox);
    const QString reg = QStringLiteral(OLVEX_REG_TOOL);
    const QString exported = work.filePath("export.reg");
    const QString whole = work.filePath("whole.reg");
    const QString entry = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\GenVerb00000");
    // What disabling and enabling one entry does, then the whole hive at once as a worst case.
    struct Call {
        const char* label;
        QStringList args;
    } calls[] = {
        {"reg export ENTRY FILE /y", {reg, "export", entry, exported, "/y"}},
        {"reg delete ENTRY /f", {reg, "delete", entry, "/f"}},
        {"reg import FILE (the entry back)", {reg, "import", exported}},
        {"reg export HKCR FILE /y (whole hive)", {reg, "export", "HKCR", whole, "/y"}},
        {"reg import FILE (whole hive over itself)", {reg, "import", whole}},
    };

    std::printf("\nhive: %.1f MB, %zu top-level groups\n\n", megabytes, keys);
    std::printf("%-44s %10s %12s %14s\n", "measurement", "time (s)", "MB/s", "vs wc -l");
    std::printf("%-44s %10.3f %12.0f %14s\n", "wc -l (child process)", wc, megabytes / wc, "1.0x");
    // A ratio above 1 means slower than wc -l. For example, 0.5 s against 0.1 s prints 5.0x, and
    // on a 50 MB hive it shows 100 MB/s.
    std::printf("%-44s %10.3f %12.0f %13.1fx\n", "read file into memory", readOnly, megabytes / readOnly,
                readOnly / wc);
    std::printf("%-44s %10.3f %12.0f %13.1fx\n", "read + parse (no tree)", tokenize, megabytes / tokenize,
                tokenize / wc);
    std::printf("%-44s %10.3f %12.0f %13.1fx\n", "read whole + parse into key tree", load, megabytes / load,
                load / wc);
    std::printf("%-44s %10.3f %12.0f %13.1fx\n", "parse file in pieces into key tree", loadPieces,
                megabytes / loadPieces, loadPieces / wc);
    std::printf("%-44s %10.3f %12s %14s\n", "reader: 4 opens per top-level group", scan, "-", "-");
    std::printf("\n%-44s %10s %14s %14s %5s\n", "stand-in call", "wall (s)", "peak RSS (MB)", "RSS / hive",
                "exit");
    for (const Call& call : calls) {
        const ChildRun run = runChild(call.args, env);
        // Dividing peak kilobytes by 1024 gives MB, and dividing that by the hive size gives the
        // multiple. For example, 204800 KB on a 50 MB hive prints 200.0 and 4.00x.
        std::printf("%-44s %10.3f %14.1f %13.2fx %5d\n", call.label, run.seconds, double(run.peakKb) / 1024.0,
                    double(run.peakKb) / 1024.0 / megabytes, run.exitCode);
    }
    std::printf(
        "\ntargets: parse within 10x wc -l; one stand-in call under 1 s; peak memory under 4x the hive\n");
    return 0;
}
