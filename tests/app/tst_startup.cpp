#include "app/AppIdentity.h"
#include "app/Logger.h"
#include "app/Olvex.h"
#include "config/AppConfig.h"
#include "optimize/OptimizePerformanceWidget.h"
#include "platform/Dialogs.h"
#include "platform/FontSubstitutes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// Start-up as the program does it, with the platform's own windowing plugin (under Wine the Windows
// one: its font engine is what the offscreen plugin does not exercise). The emoji labels of the
// pages send text layout to fallback fonts; every size and weight makes a new font engine.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void emojiLabelsLayOutAtEverySize();
    void windowOpensAndKeepsItsLog();

private:
    QTemporaryDir m_root;
};

void TestStartup::initTestCase() {
    // On another platform than the one meant, every check below passes without testing the engine.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral(OLVEX_STARTUP_PLATFORM));
    QVERIFY(m_root.isValid());
    QVERIFY(QDir().mkpath(m_root.filePath("figures")));
    QVERIFY(QDir().mkpath(m_root.filePath("disabled")));
    qputenv("OLVEX_SANDBOX", QFile::encodeName(m_root.filePath("sandbox")));
    AppConfig::initializeFrom(m_root.path());
    setLogFilePathOverride(m_root.filePath("debug.log"));
    Dialogs::setIntercept(true);
    applyApplicationIdentity(); // the program's font, whose fallbacks the labels reach
}

void TestStartup::emojiLabelsLayOutAtEverySize() {
    OptimizePerformanceWidget page;
    QStringList labels;
    for (const QPushButton* button : page.findChildren<QPushButton*>()) {
        const QString text = button->text();
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); }))
            labels << text;
    }
    QVERIFY2(labels.size() >= 2, "the page has lost its emoji labels; this test needs them");

    for (const QString& label : labels) {
        QString plain = label;
        plain.remove(0, plain.indexOf(QLatin1Char(' ')));
        for (int pixels = 6; pixels <= 64; ++pixels) {
            for (const bool bold : {false, true}) {
                QFont font = page.font();
                font.setPixelSize(pixels);
                font.setBold(bold);
                const QFontMetrics metrics(font);
                const QByteArray where =
                    QStringLiteral("%1 at %2px%3").arg(label).arg(pixels).arg(bold ? " bold" : "").toUtf8();
                QVERIFY2(metrics.horizontalAdvance(label) > metrics.horizontalAdvance(plain),
                         where.constData());
            }
        }
    }
}

void TestStartup::windowOpensAndKeepsItsLog() {
    {
        Olvex window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int page = 0; page < 3; ++page) {
            auto* button = window.findChild<QPushButton*>(QStringLiteral("navButton%1").arg(page));
            QVERIFY(button);
            button->click();
            QTest::qWait(50);
        }
    }
    qInstallMessageHandler(nullptr);
    QFile log(m_root.filePath("debug.log"));
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // The first line, then what the pages logged while they were built: the process got past the log.
    QVERIFY2(lines.first().contains("Logger initialized. Log file path:"), lines.first().constData());
    QVERIFY(lines.size() > 2);
}

int main(int argc, char* argv[]) {
    selectFontEngine();
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
