/*
 * Tests the file logger that initLoggerAt installs. Each run must start a fresh file whose first
 * line names its path, and each message must become a line of timestamp, level tag and literal
 * text. Messages after closeLogger must be dropped, and a log that cannot be opened must leave the
 * previous message handler in charge. init gives every test function a new temporary folder, and
 * cleanup closes the logger and restores Qt's default handler so tests do not affect each other.
 */
#include "app/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Messages that reach capture, which stands in for the previous output in the last test.
QStringList g_captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_captured << message;
}

// Returns an empty list if the file cannot be opened. Empty lines are dropped, so a trailing
// newline adds no entry.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

class TestLogger : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linesHaveStampTagAndText_data();
    void linesHaveStampTagAndText();
    void firstLineNamesTheLogAndOldRunIsGone();
    void messageTextIsWrittenLiterally();
    void messagesAfterCloseAreDropped();
    void unopenableLogKeepsTheDefaultOutput();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_path;
};

void TestLogger::init() {
    // Created on the heap so each test function gets a fresh folder, which cleanup deletes.
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath("debug.log");
}

void TestLogger::cleanup() {
    // The logger is closed before its folder is deleted; passing nullptr to qInstallMessageHandler
    // restores Qt's default handler.
    closeLogger();
    qInstallMessageHandler(nullptr);
    delete m_dir;
    m_dir = nullptr;
}

void TestLogger::linesHaveStampTagAndText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expectedTail");
    // Tags are padded to the width of [DEBUG], so each four-letter tag is followed by two blanks.
    QTest::newRow("debug") << int(QtDebugMsg) << "[DEBUG] hello";
    QTest::newRow("info: two blanks") << int(QtInfoMsg) << "[INFO]  hello";
    QTest::newRow("warning: two blanks") << int(QtWarningMsg) << "[WARN]  hello";
    QTest::newRow("critical: two blanks") << int(QtCriticalMsg) << "[CRIT]  hello";
}

void TestLogger::linesHaveStampTagAndText() {
    QFETCH(int, type);
    QFETCH(QString, expectedTail);

    // One second of slack on each side of the logging call.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    initLoggerAt(m_path);
    switch (QtMsgType(type)) {
    case QtDebugMsg:
        qDebug("hello");
        break;
    case QtInfoMsg:
        qInfo("hello");
        break;
    case QtWarningMsg:
        qWarning("hello");
        break;
    default:
        qCritical("hello");
        break;
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList lines = readLines(m_path);
    // The logger's own start line comes first, so the message is the second line.
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression shape(R"(^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] (.*)$)");
    const auto match = shape.match(lines.at(1));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(match.captured(2), expectedTail);
    const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(stamp.isValid());
    // before is cut to its whole second, e.g. 12:00:05.730 becomes 12:00:05, because the stamp
    // keeps whole seconds only.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
}

void TestLogger::firstLineNamesTheLogAndOldRunIsGone() {
    {
        // A file left by an earlier run, which initLoggerAt must replace rather than append to.
        QFile old(m_path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a line of the previous run\n");
    }
    initLoggerAt(m_path);
    const QStringList lines = readLines(m_path);
    QCOMPARE(lines.size(), 1);
    QVERIFY(
        lines.first().endsWith(QString("] [DEBUG] Logger initialized. Log file path: \"%1\"").arg(m_path)));
}

void TestLogger::messageTextIsWrittenLiterally() {
    initLoggerAt(m_path);
    // Passed through %s so the percent signs reach the logger as text. The test expects them
    // written as they are, with nothing substituted.
    qWarning("%s", "100%1 done %2 %3\nsecond line");
    const QStringList lines = readLines(m_path);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(1).endsWith("] [WARN]  100%1 done %2 %3"));
    QCOMPARE(lines.at(2), QString("second line")); // continuation lines get no prefix
}

void TestLogger::messagesAfterCloseAreDropped() {
    initLoggerAt(m_path);
    qDebug("kept");
    closeLogger();
    g_captured.clear();
    qWarning("dropped"); // our handler is still installed; it must neither write nor crash
    qCritical("dropped too");
    const QStringList lines = readLines(m_path);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).endsWith("kept"));
}

void TestLogger::unopenableLogKeepsTheDefaultOutput() {
    QVERIFY(QDir().mkpath(m_path)); // a folder where the file should be
    g_captured.clear();
    // Installed before initLoggerAt, so capture is the handler the logger should fall back to.
    qInstallMessageHandler(capture);
    initLoggerAt(m_path);
    // The failure itself is reported through the previous handler.
    QCOMPARE(g_captured, QStringList{QString("Failed to open log file at: \"%1\"").arg(m_path)});
    qDebug("still reaches the previous output");
    // The later debug message also reaches capture, which shows the logger did not take over.
    QCOMPARE(g_captured.size(), 2);
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
