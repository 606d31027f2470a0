/*
 * Drives a scripted fake reg tool through environment variables and reads back what it was called
 * with. The constructor points the log and plan variables at files in the fake's own temporary
 * folder and clears any delegate. plan appends one line per scripted step, and calls parses the
 * log, one JSON array per line. The environment is shared by the whole process, so only the most
 * recently built FakeReg owns it. Its destructor clears the variables only while they still point
 * at its own folder.
 */
#include "CmTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// ---------------------------------------------------------------- FakeReg

FakeReg::FakeReg() {
    qputenv("OLVEX_FAKE_REG_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("calls.log"))));
    qputenv("OLVEX_FAKE_REG_PLAN", QFile::encodeName(m_dir.filePath(QStringLiteral("plan.txt"))));
    qunsetenv("OLVEX_FAKE_REG_DELEGATE");
}

FakeReg::~FakeReg() {
    // A newer fake may already have taken over the environment.
    if (qEnvironmentVariable("OLVEX_FAKE_REG_LOG") != m_dir.filePath(QStringLiteral("calls.log")))
        return;
    qunsetenv("OLVEX_FAKE_REG_LOG");
    qunsetenv("OLVEX_FAKE_REG_PLAN");
    qunsetenv("OLVEX_FAKE_REG_DELEGATE");
}

QString FakeReg::program() const {
    return QStringLiteral(REG_FAKE_PATH);
}

// Writes one line, "operation nth action"; for example, plan("import", 1, "1") appends "import 1
// 1". qFatal stops the test process when the plan file cannot be opened.
void FakeReg::plan(const QString& operation, int nth, const QString& action) {
    QFile file(m_dir.filePath(QStringLiteral("plan.txt")));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        qFatal("cannot write plan");
    file.write(QStringLiteral("%1 %2 %3\n").arg(operation).arg(nth).arg(action).toUtf8());
}

void FakeReg::delegateTo(const QString& program) {
    qputenv("OLVEX_FAKE_REG_DELEGATE", QFile::encodeName(program));
}

// A missing log, meaning no call was made yet, gives an empty list. A line that is not a JSON
// array gives an empty call.
QList<QStringList> FakeReg::calls() const {
    QList<QStringList> out;
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QJsonArray args = QJsonDocument::fromJson(file.readLine()).array();
        QStringList call;
        for (const QJsonValue& arg : args)
            call.append(arg.toString());
        out.append(call);
    }
    return out;
}

// value(0) yields an empty string for a call logged with no arguments.
QStringList FakeReg::operations() const {
    QStringList ops;
    for (const QStringList& call : calls())
        ops.append(call.value(0));
    return ops;
}

// ---------------------------------------------------------------- helpers

QByteArray exportText(const QString& keyPath) {
    // The key path goes into the brackets as given, with one default value "x" and CRLF line ends,
    // and the result is encoded as UTF-8.
    return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"x\"\r\n\r\n")
        .arg(keyPath)
        .toUtf8();
}

QStringList filesIn(const QString& folder) {
    // Hidden and system files are listed too, so no leftover escapes a check. Sorting by name lets
    // tests compare with a sorted expected list.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}
