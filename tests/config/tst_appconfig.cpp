/*
 * Checks how AppConfig settles its root folder from the executable's folder, and what its path
 * getters return. discovery builds a temporary a/b/c/bin tree and places a figures folder, or a
 * plain file, where the data row says. It then captures the message initializeFrom logs through a
 * swapped message handler. getters initializes from a folder that holds figures, or from the drive
 * root, and compares the joined paths. AppConfig's state is shared by the whole process, so every
 * row calls initializeFrom again before it reads anything.
 */
#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Only the last message is kept, so the discovery line must be the final one that initializeFrom
// logs.
QtMsgType g_lastType;
QString g_lastMessage;
void captureMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    g_lastType = type;
    g_lastMessage = message;
}
} // namespace

class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    void discovery_data();
    void discovery();
    void getters_data();
    void getters();
};

// The executable sits in a/b/c/bin; "figures" is placed where each row says.
void TestAppConfig::discovery_data() {
    QTest::addColumn<QString>("figuresAt"); // folder relative to the temp root, empty = nowhere
    QTest::addColumn<bool>("figuresIsFile");
    QTest::addColumn<QString>("expectedRoot"); // relative to the temp root
    QTest::addColumn<bool>("found");

    QTest::newRow("beside the executable") << "a/b/c/bin" << false << "a/b/c/bin" << true;
    QTest::newRow("one level up") << "a/b/c" << false << "a/b/c" << true;
    QTest::newRow("two levels up") << "a/b" << false << "a/b" << true;
    // The search climbs at most two parents from a/b/c/bin. Figures placed in "a" is three levels
    // up, so the root falls back to the executable's folder.
    QTest::newRow("three levels up is too far") << "a" << false << "a/b/c/bin" << false;
    QTest::newRow("nowhere") << "" << false << "a/b/c/bin" << false;
    // A file named figures does not count. The search goes on past it and, finding nothing, warns
    // and falls back.
    QTest::newRow("a plain file beside is skipped") << "a/b/c/bin" << true << "a/b/c/bin" << false;
}

void TestAppConfig::discovery() {
    QFETCH(QString, figuresAt);
    QFETCH(bool, figuresIsFile);
    QFETCH(QString, expectedRoot);
    QFETCH(bool, found);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The path is cleaned so that plain string comparison with getRootDir matches, whatever form
    // the temporary path takes.
    const QString root = QDir::cleanPath(tmp.path());
    const QString exeDir = root + "/a/b/c/bin";
    QVERIFY(QDir().mkpath(exeDir));
    if (!figuresAt.isEmpty()) {
        const QString figures = root + "/" + figuresAt + "/figures";
        if (figuresIsFile) {
            QFile f(figures);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(figures));
        }
    }

    // The previous handler is put back right after the call, so failures reported by later checks
    // print as usual.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    AppConfig::initializeFrom(exeDir);
    qInstallMessageHandler(previous);

    QCOMPARE(AppConfig::getRootDir(), root + "/" + expectedRoot);
    // The root must come back as a resolved path, not as the executable's folder with ".." parts
    // added while climbing.
    QVERIFY(!AppConfig::getRootDir().contains(".."));
    if (found) {
        QCOMPARE(g_lastType, QtDebugMsg);
        QCOMPARE(g_lastMessage,
                 QString("[AppConfig] Project root discovered at: \"%1\"").arg(AppConfig::getRootDir()));
    } else {
        QCOMPARE(g_lastType, QtWarningMsg);
        QCOMPARE(g_lastMessage,
                 QString("[AppConfig] 'figures' folder not found. Defaulting root to: \"%1\"").arg(exeDir));
    }
}

void TestAppConfig::getters_data() {
    QTest::addColumn<bool>("driveRoot");
    QTest::newRow("ordinary folder") << false;
    // "/" is the one drive root every machine here has; nothing named figures lives there.
    QTest::newRow("drive root") << true;
}

void TestAppConfig::getters() {
    QFETCH(bool, driveRoot);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QString root = QDir::cleanPath(tmp.path()) + "/app";
    QVERIFY(QDir().mkpath(root + "/figures"));
    QString exeDir = root;
    if (driveRoot) {
        // This row relies on the drive root having no figures folder, so "/" is both the start and
        // the root the getters use.
        QVERIFY(!QDir("/figures").exists());
        root = exeDir = "/";
    }

    AppConfig::initializeFrom(exeDir);
    const QString prefix = driveRoot ? QString() : root; // "/" + "/rule.json" must not double the slash
    QCOMPARE(AppConfig::getRootDir(), root);
    // With root "/tmp/x/app" this is "/tmp/x/app/figures/gpu_z.png". At the drive root it is
    // "/figures/gpu_z.png".
    QCOMPARE(AppConfig::getAssetPath("gpu_z.png"), prefix + "/figures/gpu_z.png");
    QCOMPARE(AppConfig::getRuleJsonPath(), prefix + "/rule.json");
    // Names are joined as given and never checked against the disk.
    QCOMPARE(AppConfig::getAssetPath("../x.png"), prefix + "/figures/../x.png");
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
