// A scripted stand-in for the `reg` console tool, for tests.
//
// Every call appends its arguments as one JSON array line to $OLVEX_FAKE_REG_LOG (when set).
// $OLVEX_FAKE_REG_PLAN names a file of lines "<operation> <n> <action>": the n-th call of that
// operation (counted across processes in <plan>.<operation>.count) does <action> instead of its
// usual work. Actions: an exit code; "nofile" (exit 0 without writing the export file);
// "outside" (exit 0 after writing an export that also touches a key outside the one asked for).
// Calls the plan does not name are delegated to $OLVEX_FAKE_REG_DELEGATE when set (the real
// stand-in); otherwise export writes a minimal export of the key and every operation succeeds.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

namespace {

int nextCallNumber(const QString& planPath, const QString& operation) {
    QFile counter(planPath + QLatin1Char('.') + operation + QLatin1String(".count"));
    int n = 0;
    if (counter.open(QIODevice::ReadOnly))
        n = counter.readAll().trimmed().toInt();
    counter.close();
    ++n;
    if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate))
        counter.write(QByteArray::number(n));
    return n;
}

QString plannedAction(const QString& operation) {
    const QString planPath = qEnvironmentVariable("OLVEX_FAKE_REG_PLAN");
    if (planPath.isEmpty())
        return QString();
    const int n = nextCallNumber(planPath, operation);
    QFile plan(planPath);
    if (!plan.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!plan.atEnd()) {
        const QStringList fields = QString::fromUtf8(plan.readLine()).simplified().split(QLatin1Char(' '));
        if (fields.size() == 3 && fields[0] == operation && fields[1].toInt() == n)
            return fields[2];
    }
    return QString();
}

bool writeExport(const QString& path, const QString& key, bool outside) {
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"fake\"\r\n\r\n").arg(key);
    if (outside)
        text += QStringLiteral("[HKEY_CLASSES_ROOT\\Unrelated\\shell\\planted]\r\n@=\"planted\"\r\n\r\n");
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    const QString logPath = qEnvironmentVariable("OLVEX_FAKE_REG_LOG");
    if (!logPath.isEmpty()) {
        QFile log(logPath);
        if (log.open(QIODevice::Append))
            log.write(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact) + '\n');
    }
    const QString operation = args.value(0);

    const QString action = plannedAction(operation);
    if (action == QLatin1String("nofile"))
        return 0;
    if (action == QLatin1String("outside"))
        return writeExport(args.value(2), args.value(1), true) ? 0 : 1;
    if (!action.isEmpty())
        return action.toInt();

    const QString delegate = qEnvironmentVariable("OLVEX_FAKE_REG_DELEGATE");
    if (!delegate.isEmpty())
        return QProcess::execute(delegate, args);
    if (operation == QLatin1String("export"))
        return writeExport(args.value(2), args.value(1), false) ? 0 : 1;
    return 0;
}
