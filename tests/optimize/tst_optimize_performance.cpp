/*
 * Tests the fallback icon painter (font choice, plate geometry, text kept on the plate), asset
 * loading from the root's figures folder, the install-path search over a default path and drive
 * roots, and the performance page's shortcut buttons and tool cards. Each test starts with `init`,
 * which makes a fresh temporary folder, points the configuration at its "root" and makes its "cwd"
 * the current folder, and ends with `cleanup`, which undoes both. The page is mostly built with a
 * `Recorder`, which logs program starts and opened addresses and supplies fake drive roots, so no
 * real process runs. One test builds the page with its platform defaults instead, catching starts
 * with shell scripts placed first on PATH and addresses with a desktop URL handler.
 */
#include "build_settings.h"
#include "config/AppConfig.h"
#include "optimize/FindAppPath.h"
#include "optimize/GenerateFallbackIcon.h"
#include "optimize/LoadAsset.h"
#include "optimize/OptimizePerformanceWidget.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

bool onWindows() {
    // Windows is recognised by its native separator being a backslash.
    return QDir::separator() == QLatin1Char('\\');
}

// Creates a file (or, for a path ending in '/', a folder) with its parent folders.
void create(const QString& path) {
    // A trailing slash asks for a folder, which lets the search tests put a folder where the
    // executable would be.
    if (path.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(path));
        return;
    }
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file gets two bytes so it is not empty. A failing QVERIFY here returns only from this
    // helper, so the calling test carries on after a failed create.
    QVERIFY(file.write("MZ") == 2);
}

// Alpha is ignored and each channel may differ by up to `tolerance`; with 12, (210, 25, 40)
// matches (200, 30, 30).
bool sameColour(QRgb a, QRgb b, int tolerance = 0) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Used only to build failure messages.
QString describe(QRgb c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// What the page asked the system to do, in order.
struct Recorder {
    // One entry per start request, holding the program and its arguments, in call order; repeated
    // clicks give repeated entries.
    QList<QPair<QString, QStringList>> started;
    QList<QUrl> opened;
    // Returned as-is by `driveRoots`, so a test sets it before building the page.
    QFileInfoList roots;

    // The lambdas capture `this`, so the Recorder must outlive any page given these dependencies;
    // each test declares it before the page, so it is destroyed after it.
    OptimizePerformanceDependencies dependencies() {
        OptimizePerformanceDependencies deps;
        deps.startDetached = [this](const QString& program, const QStringList& arguments) {
            started.append({program, arguments});
        };
        deps.openUrl = [this](const QUrl& url) { opened.append(url); };
        deps.driveRoots = [this] { return roots; };
        return deps;
    }
};

} // namespace

// Receives the addresses that QDesktopServices::openUrl hands out while a test handler is registered.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class TestOptimizePerformance : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that each `init` can make a new folder and `cleanup` can delete it before
    // the next test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_savedCwd;

    QString tmp(const QString& relative) const { return m_dir->path() + QLatin1Char('/') + relative; }
    // Replaces the "{tmp}" placeholder used in data rows with the fixture's path.
    QString expand(QString text) const { return text.replace(QLatin1String("{tmp}"), m_dir->path()); }
    // Each name becomes a folder "roots/<name>/" inside the fixture, in list order, and that order
    // is the drive order the search sees.
    QFileInfoList fakeRoots(const QStringList& names) const {
        QFileInfoList roots;
        for (const QString& name : names) {
            const QString root = tmp(QStringLiteral("roots/") + name + QLatin1Char('/'));
            QDir().mkpath(root);
            roots.append(QFileInfo(root));
        }
        return roots;
    }
    // True when the card's own install path exists on this machine, which would hide the search.
    static bool realInstallPresent(const QString& card) {
        // Off Windows the check is always false, since the real install paths there are read
        // relative to the fixture's "cwd".
        if (!onWindows())
            return false;
        // Any card other than the three named falls through to the FurMark path.
        const char* path = card == QLatin1String("nvidiaApp")
                               ? "C:/Program Files/NVIDIA Corporation/NVIDIA app/CEF/NVIDIA App.exe"
                           : card == QLatin1String("msiAfterburner")
                               ? "C:/Program Files (x86)/MSI Afterburner/MSIAfterburner.exe"
                           : card == QLatin1String("gpuZ") ? "C:/Program Files (x86)/GPU-Z/GPU-Z.exe"
                                                           : "C:/Program Files/FurMark_win64/FurMark_GUI.exe";
        return QFileInfo::exists(QString::fromLatin1(path));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(tmp(QStringLiteral("root/figures"))));
        QVERIFY(QDir().mkpath(tmp(QStringLiteral("cwd"))));
        // The configuration's root is the fixture's "root" folder, whose empty "figures" folder
        // makes every card use its fallback icon unless a test saves an image there.
        AppConfig::initializeFrom(tmp(QStringLiteral("root")));
        // Off Windows the cards' "C:/..." install paths are relative: keep them inside the fixture.
        m_savedCwd = QDir::currentPath();
        // On Windows the "C:/..." paths stay absolute and the card tests that rely on this skip
        // instead.
        QVERIFY(QDir::setCurrent(tmp(QStringLiteral("cwd"))));
    }

    void cleanup() {
        // The current folder is restored before the temporary folder is deleted, because that
        // folder lies inside it.
        QDir::setCurrent(m_savedCwd);
        m_dir.reset();
    }

    // The expected sizes follow the row names: text of up to 10 characters (the line feed counts)
    // gets 0.12 of the size and longer text gets 0.1, truncated, so 96 gives 11.52 → 11 or 9.6 →
    // 9, and 64 gives 7.68 → 7 or 6.4 → 6.
    void fallbackIconFont_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pointSize");

        QTest::newRow("10 characters with line feed") << 96 << QStringLiteral("NVIDIA\nAPP") << 11;
        QTest::newRow("15 characters") << 96 << QStringLiteral("MSI\nAFTERBURNER") << 9;
        QTest::newRow("11 characters") << 96 << QStringLiteral("ABCDEFGHIJK") << 9;
        QTest::newRow("short") << 96 << QStringLiteral("GPU-Z") << 11;
        QTest::newRow("empty") << 96 << QString() << 11;
        QTest::newRow("size 64 short truncates 7.68") << 64 << QStringLiteral("FURMARK") << 7;
        QTest::newRow("size 64 long truncates 6.4") << 64 << QStringLiteral("ABCDEFGHIJK") << 6;
    }

    void fallbackIconFont() {
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(int, pointSize);

        // The global scope is needed because this test slot has the same name as the function
        // under test.
        const QFont font = ::fallbackIconFont(size, text);
        QCOMPARE(font.family(), QStringLiteral("Segoe UI"));
        QCOMPARE(font.pointSize(), pointSize);
        QCOMPARE(font.weight(), QFont::Bold);
        QVERIFY(!font.italic());
    }

    // The plate edges are sampled on both sides, away from the rounded corners and the centred text.
    void fallbackIconPlate_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // The left and top edges are the plate's first pixels, while the right and bottom edges
        // are the first background pixels past it; at 96 the plate covers x 7–88 and y 24–83.
        QTest::addColumn<QRect>("plate"); // left, top, right, bottom edges

        QTest::newRow("96 two lines") << 96 << QStringLiteral("NVIDIA\nAPP") << QColor(0x76, 0xb9, 0x00)
                                      << QRect(QPoint(7, 24), QPoint(89, 84));
        QTest::newRow("96 long text") << 96 << QStringLiteral("MSI\nAFTERBURNER") << QColor(0xCC, 0x00, 0x00)
                                      << QRect(QPoint(7, 24), QPoint(89, 84));
        QTest::newRow("96 one line") << 96 << QStringLiteral("GPU-Z") << QColor(0x00, 0x78, 0xd4)
                                     << QRect(QPoint(7, 24), QPoint(89, 84));
        QTest::newRow("64 one line") << 64 << QStringLiteral("FURMARK") << QColor(0xE6, 0x51, 0x00)
                                     << QRect(QPoint(5, 16), QPoint(59, 56));
    }

    void fallbackIconPlate() {
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QRect, plate);

        const QPixmap pixmap = generateFallbackIcon(size, text, colour);
        QCOMPARE(pixmap.size(), QSize(size, size));
        const QImage image = pixmap.toImage();
        const QRgb brand = colour.rgb();
        const QRgb black = qRgb(0, 0, 0);
        const int l = plate.left(), t = plate.top(), r = plate.right(), b = plate.bottom();
        // At size 96 this is row 76 and column 17, clear of corners six or so pixels deep, and
        // near enough to the edges to miss the centred text.
        const int row = b - 8;
        const int column = l + 10;
        const struct {
            int x, y;
            QRgb expected;
        } samples[] = {
            {l, row, black},    {l - 1, row, brand},         {r - 1, row, black},    {r, row, brand},
            {column, t, black}, {column, t - 1, brand},      {column, b - 1, black}, {column, b, brand},
            {0, 0, brand},      {size - 1, size - 1, brand}, {size - 1, 0, brand},   {0, size - 1, brand},
        };
        // Each edge is checked on both sides: black just inside the plate, brand colour just
        // outside. The four image corners must also be brand colour.
        for (const auto& s : samples) {
            const QRgb actual = image.pixel(s.x, s.y);
            QVERIFY2(sameColour(actual, s.expected),
                     qPrintable(QStringLiteral("(%1, %2) is %3, expected %4")
                                    .arg(s.x)
                                    .arg(s.y)
                                    .arg(describe(actual), describe(s.expected))));
        }

        // Somewhere inside the plate at least one pixel must have every channel above 200; the
        // search stops at the first such pixel.
        bool whiteOnPlate = false;
        for (int y = t; y < b && !whiteOnPlate; ++y)
            for (int x = l; x < r && !whiteOnPlate; ++x)
                whiteOnPlate = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) > 200 &&
                               qBlue(image.pixel(x, y)) > 200;
        QVERIFY2(whiteOnPlate, "the text is painted in white");
    }

    void fallbackIconWithoutText() {
        const QColor colour(0x12, 0x34, 0x56);
        const QImage image = generateFallbackIcon(96, QString(), colour).toImage();
        QCOMPARE(image.size(), QSize(96, 96));
        // The same plate as in the test above, written as position and size: 82 × 60 from (7, 24),
        // so the right edge is 88 and the bottom edge 83.
        const QRect plate(7, 24, 82, 60);
        const int radius = 6;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                const QRgb actual = image.pixel(x, y);
                const bool inPlate = plate.contains(x, y);
                // A pixel is near a corner only when both its x and its y lie within the radius of
                // a plate edge, so straight edges must still be pure black.
                const bool nearCorner = (x < plate.left() + radius || x > plate.right() - radius) &&
                                        (y < plate.top() + radius || y > plate.bottom() - radius);
                bool ok;
                if (!inPlate)
                    ok = sameColour(actual, colour.rgb());
                else if (!nearCorner)
                    ok = sameColour(actual, qRgb(0, 0, 0));
                else // a blend of plate and background, nothing lighter
                    ok = qRed(actual) <= colour.red() && qGreen(actual) <= colour.green() &&
                         qBlue(actual) <= colour.blue();
                QVERIFY2(ok,
                         qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(describe(actual))));
            }
        }
    }

    // The text's footprint is what differs from the same icon painted without text; whatever face
    // stands in for the icon font, it must lie on the plate and still be readable.
    void fallbackIconTextStaysOnThePlate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minimumHeight");

        QTest::newRow("NVIDIA App card") << QStringLiteral("NVIDIA\nAPP") << 14;
        QTest::newRow("MSI Afterburner card") << QStringLiteral("MSI\nAFTERBURNER") << 10;
        QTest::newRow("GPU-Z card") << QStringLiteral("GPU-Z") << 7;
        QTest::newRow("FurMark card") << QStringLiteral("FURMARK") << 7;
        QTest::newRow("one long word") << QStringLiteral("OVERCLOCKINGSUITE") << 4;
        QTest::newRow("three lines") << QStringLiteral("ONE\nTWO\nTHREE") << 14;
    }

    void fallbackIconTextStaysOnThePlate() {
        QFETCH(QString, text);
        QFETCH(int, minimumHeight);

        const QColor colour(0xCC, 0x00, 0x00);
        const QImage withText = generateFallbackIcon(96, text, colour).toImage();
        const QImage without = generateFallbackIcon(96, QString(), colour).toImage();
        QRect ink;
        // The ink box is the union of every differing pixel, starting from an empty rect, so it
        // stays empty if the text paints nothing.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                if (withText.pixel(x, y) != without.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);

        // The plate is taken at size 96, with the same rect as `fallbackIconWithoutText`.
        const QRect plate(7, 24, 82, 60);
        QVERIFY2(!ink.isEmpty(), "the text is painted");
        QVERIFY2(plate.contains(ink),
                 qPrintable(QStringLiteral("text box (%1, %2) to (%3, %4) leaves the plate")
                                .arg(ink.left())
                                .arg(ink.top())
                                .arg(ink.right())
                                .arg(ink.bottom())));
        QVERIFY2(ink.height() >= minimumHeight,
                 qPrintable(QStringLiteral("text shrunk to %1 px high").arg(ink.height())));
    }

    void loadAsset_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("content"); // "png", "jpeg", "text", "empty", "folder" or "none"
        // An invalid size means the loader must return a null pixmap. A valid one gives both the
        // size written and the size expected back.
        QTest::addColumn<QSize>("size");      // invalid for a null pixmap

        QTest::newRow("missing") << QStringLiteral("nvidia.png") << QStringLiteral("none") << QSize();
        QTest::newRow("not an image") << QStringLiteral("gpu_z.png") << QStringLiteral("text") << QSize();
        QTest::newRow("empty file") << QStringLiteral("msi_afterburner.png") << QStringLiteral("empty")
                                    << QSize();
        QTest::newRow("folder of that name")
            << QStringLiteral("nvidia.png") << QStringLiteral("folder") << QSize();
        QTest::newRow("png") << QStringLiteral("nvidia.png") << QStringLiteral("png") << QSize(40, 20);
        QTest::newRow("jpeg") << QStringLiteral("furmark.jpg") << QStringLiteral("jpeg") << QSize(30, 60);
        // The file holds a PNG but is named .jpg; the expected size shows that this must still
        // load.
        QTest::newRow("png under a jpg name")
            << QStringLiteral("furmark.jpg") << QStringLiteral("png") << QSize(40, 20);
    }

    void loadAsset() {
        QFETCH(QString, fileName);
        QFETCH(QString, content);
        QFETCH(QSize, size);

        // The loader gets only the file name below, so it must resolve it against the configured
        // root's "figures" folder.
        const QString path = tmp(QStringLiteral("root/figures/") + fileName);
        const QColor fill(200, 30, 30);
        if (content == QLatin1String("png") || content == QLatin1String("jpeg")) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(fill);
            QVERIFY(image.save(path, content == QLatin1String("png") ? "PNG" : "JPEG"));
        } else if (content == QLatin1String("text") || content == QLatin1String("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (content == QLatin1String("text"))
                QVERIFY(file.write("not an image\n") > 0);
        } else if (content == QLatin1String("folder")) {
            // A folder with an image's name must yield a null pixmap, not a failure.
            QVERIFY(QDir().mkpath(path));
        }

        const QPixmap pixmap = ::loadAsset(fileName);
        if (!size.isValid()) {
            QVERIFY(pixmap.isNull());
            return;
        }
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), size);
        // The centre pixel gets a tolerance of 12 to allow for JPEG loss.
        QVERIFY(sameColour(pixmap.toImage().pixel(size.width() / 2, size.height() / 2), fill.rgb(), 12));
    }

    // The rows expect this order: the default path first, then each drive root in the order given,
    // and on each drive "Program Files", "Program Files (x86)", "Games", "Software", then the root
    // itself, each followed by "GPU-Z/GPU-Z.exe".
    void findAppPath_data() {
        QTest::addColumn<QString>("defaultPath"); // relative to the fixture
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QString>("expected"); // relative to the fixture; empty for not found

        const QString exe = QStringLiteral("/GPU-Z/GPU-Z.exe");
        const QString def = QStringLiteral("default/GPU-Z.exe");
        const QString missing = QStringLiteral("nowhere/GPU-Z.exe");
        const QStringList cd = {QStringLiteral("C"), QStringLiteral("D")};

        QTest::newRow("default path wins over every drive")
            << def << QStringList{def, "roots/C/Program Files" + exe} << cd << def;
        QTest::newRow("a folder at the default path")
            << def << QStringList{def + "/", "roots/C/Program Files" + exe} << cd << def;
        // C is listed first, so C's "Software" beats D's "Program Files": drive order outranks
        // folder order.
        QTest::newRow("first drive wins")
            << missing << QStringList{"roots/D/Program Files" + exe, "roots/C/Software" + exe} << cd
            << "roots/C/Software" + exe;
        QTest::newRow("drives in the order given")
            << missing << QStringList{"roots/D/Program Files" + exe, "roots/C/Software" + exe}
            << QStringList{QStringLiteral("D"), QStringLiteral("C")} << "roots/D/Program Files" + exe;
        QTest::newRow("Program Files before Program Files (x86)")
            << missing << QStringList{"roots/C/Program Files (x86)" + exe, "roots/C/Program Files" + exe}
            << cd << "roots/C/Program Files" + exe;
        QTest::newRow("Program Files (x86) before Games")
            << missing << QStringList{"roots/C/Games" + exe, "roots/C/Program Files (x86)" + exe} << cd
            << "roots/C/Program Files (x86)" + exe;
        QTest::newRow("Games before Software")
            << missing << QStringList{"roots/C/Software" + exe, "roots/C/Games" + exe} << cd
            << "roots/C/Games" + exe;
        QTest::newRow("Software before the drive root")
            << missing << QStringList{"roots/C" + exe, "roots/C/Software" + exe} << cd
            << "roots/C/Software" + exe;
        QTest::newRow("install folder at the drive root")
            << missing << QStringList{"roots/D" + exe} << cd << "roots/D" + exe;
        QTest::newRow("a folder bearing the executable's name")
            << missing << QStringList{"roots/D/Games" + exe + "/"} << cd << "roots/D/Games" + exe;
        // A wrong executable in the right folder, the right executable in a wrong or nested
        // folder, and a bare executable at the drive root are all rejected.
        QTest::newRow("other names do not count")
            << missing
            << QStringList{"roots/C/Program Files/GPU-Z/Other.exe", "roots/C/Program Files/Other/GPU-Z.exe",
                           "roots/C/Program Files/Vendor" + exe, "roots/C/GPU-Z.exe"}
            << cd << QString();
        QTest::newRow("nothing installed") << missing << QStringList() << cd << QString();
        QTest::newRow("no drive roots")
            << missing << QStringList{"roots/C/Program Files" + exe} << QStringList() << QString();
    }

    void findAppPath() {
        QFETCH(QString, defaultPath);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, roots);
        QFETCH(QString, expected);

        for (const QString& path : installed)
            create(tmp(path));
        const QFileInfoList driveRoots = fakeRoots(roots);

        // The four-argument form searches only the given roots, never the real drives.
        const QString found =
            ::findAppPath(tmp(defaultPath), QStringLiteral("GPU-Z"), QStringLiteral("GPU-Z.exe"), driveRoots);
        if (expected.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QCOMPARE(found, QDir::toNativeSeparators(tmp(expected)));
    }

    // The three-argument form searches the system's own drives.
    void findAppPathOnSystemDrives() {
        create(tmp(QStringLiteral("default/GPU-Z.exe")));
        QCOMPARE(::findAppPath(tmp(QStringLiteral("default/GPU-Z.exe")), QStringLiteral("GPU-Z"),
                               QStringLiteral("GPU-Z.exe")),
                 QDir::toNativeSeparators(tmp(QStringLiteral("default/GPU-Z.exe"))));
        // A name built from the process id makes a real install with that name unlikely, so the
        // search over real drives should find nothing.
        const QString unlikely = QStringLiteral("olvex-absent-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(
            ::findAppPath(tmp(QStringLiteral("nowhere/x.exe")), unlikely, unlikely + QStringLiteral(".exe"))
                .isEmpty());
    }

    void windowsPathsUseBackslashes() {
        if (!onWindows())
            QSKIP("native separators and drive letters exist only on Windows");

        // Drive roots on Windows are expected to end in ":/", the form the search appends its
        // folders to.
        for (const QFileInfo& drive : QDir::drives())
            QVERIFY2(drive.absoluteFilePath().endsWith(QLatin1String(":/")),
                     qPrintable(drive.absoluteFilePath()));

        const QString defaultPath = tmp(QStringLiteral("Program Files (x86)/GPU-Z/GPU-Z.exe"));
        QVERIFY(defaultPath.contains(QLatin1Char('/')));
        create(defaultPath);
        QString backslashed = defaultPath;
        backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // A default path given with forward slashes comes back with backslashes.
        QCOMPARE(::findAppPath(defaultPath, QStringLiteral("GPU-Z"), QStringLiteral("GPU-Z.exe"), {}),
                 backslashed);

        create(tmp(QStringLiteral("roots/D/Games/GPU-Z/GPU-Z.exe")));
        QString onDrive = tmp(QStringLiteral("roots/D/Games/GPU-Z/GPU-Z.exe"));
        onDrive.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QCOMPARE(::findAppPath(tmp(QStringLiteral("nowhere/GPU-Z.exe")), QStringLiteral("GPU-Z"),
                               QStringLiteral("GPU-Z.exe"), fakeRoots({QStringLiteral("D")})),
                 onDrive);
    }

    void shortcuts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        // The first four shortcuts expect a red span in their description and "graphicsSettings" a
        // blue one.
        QTest::addColumn<QString>("spanColour");

        const QString red = QStringLiteral("color: #C0392B;");
        const QString blue = QStringLiteral("color: #0078d4;");
        QTest::newRow("power options")
            << QStringLiteral("powerOptions") << QString::fromUtf8(u8"\U0001F50B Configure Power Options")
            << QStringLiteral("control") << QStringLiteral("powercfg.cpl") << red;
        QTest::newRow("screen and sleep")
            << QStringLiteral("powerSleep")
            << QString::fromUtf8(u8"\U0001F4A4 Screen, Sleep and Energy Saver") << QStringLiteral("explorer")
            << QStringLiteral("ms-settings:powersleep") << red;
        QTest::newRow("game mode") << QStringLiteral("gameMode")
                                   << QString::fromUtf8(u8"\U0001F3AE Game Mode Settings")
                                   << QStringLiteral("explorer")
                                   << QStringLiteral("ms-settings:gaming-gamemode") << red;
        QTest::newRow("memory integrity")
            << QStringLiteral("memoryIntegrity")
            << QString::fromUtf8(u8"\U0001F6E1\uFE0F Manage Memory Integrity") << QStringLiteral("explorer")
            << QStringLiteral("windowsdefender://coreisolation") << red;
        QTest::newRow("graphics settings")
            << QStringLiteral("graphicsSettings")
            << QString::fromUtf8(u8"\U0001F5A5\uFE0F Graphical Settings (Windows)")
            << QStringLiteral("explorer") << QStringLiteral("ms-settings:display-advancedgraphics") << blue;
    }

    void shortcuts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, program);
        QFETCH(QString, argument);
        QFETCH(QString, spanColour);

        Recorder recorder;
        OptimizePerformanceWidget page(recorder.dependencies());
        // Each shortcut's button and description are found by object name, "<name>Button" and
        // "<name>Description".
        auto* button = page.findChild<QPushButton*>(name + QStringLiteral("Button"));
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        auto* description = page.findChild<QLabel*>(name + QStringLiteral("Description"));
        QVERIFY(description);
        QCOMPARE(description->textFormat(), Qt::RichText);
        QVERIFY2(
            description->text().contains(QStringLiteral("<span style='") + spanColour + QStringLiteral("'>")),
            qPrintable(description->text()));
        QVERIFY(!description->wordWrap());

        // Each click starts its own process, also while an earlier one may still run.
        button->click();
        button->click();
        const QPair<QString, QStringList> expected{program, {argument}};
        // Two clicks must give two identical start records, and no shortcut opens an address.
        QCOMPARE(recorder.started, (QList<QPair<QString, QStringList>>{expected, expected}));
        QVERIFY(recorder.opened.isEmpty());
    }

    void cards_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>(
            "installed"); // relative to the fixture; "cwd/..." is the relative install path
        QTest::addColumn<QString>(
            "launched"); // argument of explorer.exe, "{tmp}" = fixture; empty = web page
        QTest::addColumn<QUrl>("page");

        // The addresses come from build-time macros and are parsed tolerantly; each row expects
        // its card to open exactly this address when no tool is found.
        const QUrl nvidia(QString::fromUtf8(OLVEX_URL_NVIDIA_APP), QUrl::TolerantMode);
        const QUrl msi(QString::fromUtf8(OLVEX_URL_MSI_AFTERBURNER), QUrl::TolerantMode);
        const QUrl gpuz(QString::fromUtf8(OLVEX_URL_GPU_Z), QUrl::TolerantMode);
        const QUrl furmark(QString::fromUtf8(OLVEX_URL_FURMARK), QUrl::TolerantMode);
        const QString nvidiaExe =
            QStringLiteral("Program Files/NVIDIA Corporation/NVIDIA app/CEF/NVIDIA App.exe");

        QTest::newRow("NVIDIA App missing")
            << QStringLiteral("nvidiaApp") << QString() << QString() << nvidia;
        // A copy under a fake drive root is ignored here, so this card only checks its fixed path
        // and is never searched for.
        QTest::newRow("NVIDIA App elsewhere is not searched")
            << QStringLiteral("nvidiaApp") << "roots/C/" + nvidiaExe << QString() << nvidia;
        QTest::newRow("NVIDIA App at its fixed path")
            << QStringLiteral("nvidiaApp") << "cwd/C:/" + nvidiaExe << "C:/" + nvidiaExe << nvidia;

        QTest::newRow("MSI Afterburner missing")
            << QStringLiteral("msiAfterburner") << QString() << QString() << msi;
        QTest::newRow("MSI Afterburner under D Games")
            << QStringLiteral("msiAfterburner")
            << QStringLiteral("roots/D/Games/MSI Afterburner/MSIAfterburner.exe")
            << QStringLiteral("{tmp}/roots/D/Games/MSI Afterburner/MSIAfterburner.exe") << msi;
        QTest::newRow("MSI Afterburner at its default path")
            << QStringLiteral("msiAfterburner")
            << QStringLiteral("cwd/C:/Program Files (x86)/MSI Afterburner/MSIAfterburner.exe")
            << QStringLiteral("C:/Program Files (x86)/MSI Afterburner/MSIAfterburner.exe") << msi;

        QTest::newRow("GPU-Z missing") << QStringLiteral("gpuZ") << QString() << QString() << gpuz;
        QTest::newRow("GPU-Z at a drive root")
            << QStringLiteral("gpuZ") << QStringLiteral("roots/D/GPU-Z/GPU-Z.exe")
            << QStringLiteral("{tmp}/roots/D/GPU-Z/GPU-Z.exe") << gpuz;
        QTest::newRow("GPU-Z at its default path")
            << QStringLiteral("gpuZ") << QStringLiteral("cwd/C:/Program Files (x86)/GPU-Z/GPU-Z.exe")
            << QStringLiteral("C:/Program Files (x86)/GPU-Z/GPU-Z.exe") << gpuz;

        QTest::newRow("FurMark missing") << QStringLiteral("furMark") << QString() << QString() << furmark;
        QTest::newRow("FurMark under C Program Files")
            << QStringLiteral("furMark")
            << QStringLiteral("roots/C/Program Files/FurMark_win64/FurMark_GUI.exe")
            << QStringLiteral("{tmp}/roots/C/Program Files/FurMark_win64/FurMark_GUI.exe") << furmark;
        QTest::newRow("FurMark at its default path")
            << QStringLiteral("furMark")
            << QStringLiteral("cwd/C:/Program Files/FurMark_win64/FurMark_GUI.exe")
            << QStringLiteral("C:/Program Files/FurMark_win64/FurMark_GUI.exe") << furmark;
    }

    void cards() {
        QFETCH(QString, card);
        QFETCH(QString, installed);
        QFETCH(QString, launched);
        QFETCH(QUrl, page);

        // On Windows the fixed paths are absolute, so the fixture cannot stand in for them.
        if (installed.startsWith(QLatin1String("cwd/")) && onWindows())
            QSKIP("the install paths are absolute on Windows and lie outside any temporary folder");
        // A real install would be found at its default path before the fake drives are searched.
        if (realInstallPresent(card))
            QSKIP("the tool is installed on this machine");
        if (!installed.isEmpty())
            create(tmp(installed));

        Recorder recorder;
        // Fake drives C and D are both empty unless the row installs the tool under them.
        recorder.roots = fakeRoots({QStringLiteral("C"), QStringLiteral("D")});
        OptimizePerformanceWidget widget(recorder.dependencies());
        auto* button = widget.findChild<QPushButton*>(card + QStringLiteral("IconButton"));
        QVERIFY(button);
        button->click();
        button->click();

        if (launched.isEmpty()) {
            QVERIFY(recorder.started.isEmpty());
            // Without an install each of the two clicks opens the web page, and nothing is
            // started.
            QCOMPARE(recorder.opened, (QList<QUrl>{page, page}));
        } else {
            QVERIFY(recorder.opened.isEmpty());
            // With an install the tool is started through explorer.exe, which gets the found path
            // in native separators as its only argument, once per click.
            const QPair<QString, QStringList> expected{QStringLiteral("explorer.exe"),
                                                       {QDir::toNativeSeparators(expand(launched))}};
            QCOMPARE(recorder.started, (QList<QPair<QString, QStringList>>{expected, expected}));
        }
    }

    // A tool installed while the page is open is found on the next click.
    void cardLookupRunsOnEveryClick() {
        if (realInstallPresent(QStringLiteral("gpuZ")))
            QSKIP("the tool is installed on this machine");
        Recorder recorder;
        recorder.roots = fakeRoots({QStringLiteral("C"), QStringLiteral("D")});
        OptimizePerformanceWidget widget(recorder.dependencies());
        auto* button = widget.findChild<QPushButton*>(QStringLiteral("gpuZIconButton"));
        QVERIFY(button);

        button->click();
        QCOMPARE(recorder.opened.size(), 1);
        create(tmp(QStringLiteral("roots/D/Software/GPU-Z/GPU-Z.exe")));
        button->click();
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.started.size(), 1);
        QCOMPARE(
            recorder.started.first().second,
            QStringList{QDir::toNativeSeparators(tmp(QStringLiteral("roots/D/Software/GPU-Z/GPU-Z.exe")))});
        QFile::remove(tmp(QStringLiteral("roots/D/Software/GPU-Z/GPU-Z.exe")));
        button->click();
        QCOMPARE(recorder.opened.size(), 2);
        QCOMPARE(recorder.started.size(), 1);
    }

    // Each card's icon at 96 × 96 must equal the fallback painted with that card's text and
    // colour. Both images are converted to RGB32 so a difference in pixel format alone cannot fail
    // the comparison.
    void cardsShowFallbackIconsWithoutImages() {
        Recorder recorder;
        OptimizePerformanceWidget widget(recorder.dependencies());
        const struct {
            const char* card;
            const char* text;
            QColor colour;
        } cards[] = {
            {"nvidiaApp", "NVIDIA\nAPP", QColor(0x76, 0xb9, 0x00)},
            {"msiAfterburner", "MSI\nAFTERBURNER", QColor(0xCC, 0x00, 0x00)},
            {"gpuZ", "GPU-Z", QColor(0x00, 0x78, 0xd4)},
            {"furMark", "FURMARK", QColor(0xE6, 0x51, 0x00)},
        };
        for (const auto& c : cards) {
            auto* button =
                widget.findChild<QPushButton*>(QLatin1String(c.card) + QStringLiteral("IconButton"));
            QVERIFY(button);
            QCOMPARE(button->iconSize(), QSize(96, 96));
            const QImage shown =
                button->icon().pixmap(QSize(96, 96)).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage expected = generateFallbackIcon(96, QLatin1String(c.text), c.colour)
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
            QVERIFY2(shown == expected, c.card);
        }
    }

    // Images of any shape fill the whole icon: stretched, not letter-boxed.
    void cardImagesAreStretchedToTheIcon() {
        QImage wide(200, 50, QImage::Format_RGB32);
        wide.fill(QColor(0, 160, 0));
        for (int y = 25; y < 50; ++y)
            for (int x = 0; x < 200; ++x)
                wide.setPixel(x, y, qRgb(0, 0, 200));
        QVERIFY(wide.save(tmp(QStringLiteral("root/figures/gpu_z.png")), "PNG"));
        QImage tall(30, 120, QImage::Format_RGB32);
        tall.fill(QColor(230, 200, 40));
        // The tall image is one uniform colour saved as JPEG, so the corners and the centre must
        // all show it, within a tolerance of 16 for compression.
        QVERIFY(tall.save(tmp(QStringLiteral("root/figures/furmark.jpg")), "JPEG"));

        Recorder recorder;
        OptimizePerformanceWidget widget(recorder.dependencies());

        auto* gpuz = widget.findChild<QPushButton*>(QStringLiteral("gpuZIconButton"));
        QVERIFY(gpuz);
        const QImage gpuzIcon = gpuz->icon().pixmap(QSize(96, 96)).toImage();
        QCOMPARE(gpuzIcon.size(), QSize(96, 96));
        QVERIFY(sameColour(gpuzIcon.pixel(0, 0), qRgb(0, 160, 0), 8));
        QVERIFY(sameColour(gpuzIcon.pixel(95, 10), qRgb(0, 160, 0), 8));
        QVERIFY(sameColour(gpuzIcon.pixel(0, 95), qRgb(0, 0, 200), 8));
        QVERIFY(sameColour(gpuzIcon.pixel(95, 85), qRgb(0, 0, 200), 8));

        auto* furmark = widget.findChild<QPushButton*>(QStringLiteral("furMarkIconButton"));
        QVERIFY(furmark);
        const QImage furmarkIcon = furmark->icon().pixmap(QSize(96, 96)).toImage();
        QCOMPARE(furmarkIcon.size(), QSize(96, 96));
        for (const QPoint& p : {QPoint(0, 0), QPoint(95, 0), QPoint(0, 95), QPoint(95, 95), QPoint(48, 48)})
            QVERIFY(sameColour(furmarkIcon.pixel(p), qRgb(230, 200, 40), 16));
    }

    // The page built with only a parent hands programs to the system and pages to the desktop.
    void platformDefaultsStartProgramsAndOpenPages() {
        // On Windows the real programs would run, so the test only runs where shell scripts can
        // stand in for them.
        if (onWindows())
            QSKIP("would start the real explorer and control");

        const QString bin = tmp(QStringLiteral("bin"));
        const QString log = tmp(QStringLiteral("started.log"));
        QVERIFY(QDir().mkpath(bin));
        // Each script appends one line to the log: its own name, then each argument after a "|".
        for (const char* name : {"control", "explorer", "explorer.exe"}) {
            QFile script(bin + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(
                "#!/bin/sh\n{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '|%s' \"$a\"; "
                "done; printf '\\n'; } >> \"$OLVEX_STARTED_LOG\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray savedPath = qgetenv("PATH");
        // The script folder is put first on PATH, so the page's start requests reach the scripts.
        qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
        qputenv("OLVEX_STARTED_LOG", QFile::encodeName(log));
        const QUrl gpuzPage(QString::fromUtf8(OLVEX_URL_GPU_Z), QUrl::TolerantMode);
        UrlSink sink;
        // Addresses with the GPU-Z page's scheme are handed to the sink's "open" slot instead of a
        // browser until the guard below removes the handler.
        QDesktopServices::setUrlHandler(gpuzPage.scheme(), &sink, "open");
        const auto restore = qScopeGuard([&] {
            QDesktopServices::unsetUrlHandler(gpuzPage.scheme());
            qputenv("PATH", savedPath);
            qunsetenv("OLVEX_STARTED_LOG");
        });

        // Built with only its default arguments, the page uses its platform dependencies.
        OptimizePerformanceWidget widget;
        const auto readLog = [&] {
            QFile file(log);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList();
            QStringList lines =
                QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // The lines are sorted because detached processes may finish in any order.
            lines.sort();
            return lines;
        };

        widget.findChild<QPushButton*>(QStringLiteral("powerOptionsButton"))->click();
        widget.findChild<QPushButton*>(QStringLiteral("memoryIntegrityButton"))->click();
        // The scripts run detached, so the log is polled until both lines appear.
        QTRY_COMPARE(readLog(), (QStringList{QStringLiteral("control|powercfg.cpl"),
                                             QStringLiteral("explorer|windowsdefender://coreisolation")}));

        // Not installed anywhere on this system's drives: only the web page opens.
        widget.findChild<QPushButton*>(QStringLiteral("gpuZIconButton"))->click();
        // The URL handler is called synchronously, so no wait is needed here.
        QCOMPARE(sink.urls, QList<QUrl>{gpuzPage});

        // Off Windows this relative path lies inside the fixture's "cwd", so the lookup now finds
        // GPU-Z at its default path.
        create(tmp(QStringLiteral("cwd/C:/Program Files (x86)/GPU-Z/GPU-Z.exe")));
        widget.findChild<QPushButton*>(QStringLiteral("gpuZIconButton"))->click();
        // The third log line comes from explorer.exe, and the page is not opened a second time.
        QTRY_COMPARE(readLog().size(), 3);
        QVERIFY(readLog().contains(QStringLiteral("explorer.exe|C:/Program Files (x86)/GPU-Z/GPU-Z.exe")));
        QCOMPARE(sink.urls.size(), 1);
    }
};

QTEST_MAIN(TestOptimizePerformance)
#include "tst_optimize_performance.moc"
