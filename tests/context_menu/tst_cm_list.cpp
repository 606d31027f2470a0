/*
 * Tests the list the page builds when it scans. Active keys come from an in-memory MapRegistry,
 * and disabled entries come from archive pairs written by TestRoot::writePair. Each test builds a
 * page, calls findDisabledFolder and then refreshList through ContextMenuTestAccess, and reads
 * rows back through the rows helper. The cases cover ordering, colouring, permission and folder
 * modes, a re-entrant rescan, exact lookup by name, and row buttons built only as rows come into
 * view.
 */
#include "CmTestSupport.h"
#include "ContextMenuTestSupport.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

class TestList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void rowsSortedColouredAndCounted();
    void modes_data();
    void modes();
    void emptyScan();
    void namesAreShownAsTyped();
    void rescanScheduledDuringARescanAddsNothing();
    void findButtonByNameIsExact();
    void updateButtonStyle_data();
    void updateButtonStyle();
    void rowsInViewHaveTheirButtons();

private:
    // Replaced in init, so each test starts from a fresh root.
    std::unique_ptr<TestRoot> m_root;
};

namespace {

const QString R = QStringLiteral("HKEY_CLASSES_ROOT\\");

// One row as read back: its button, the text of its first label, and the text of its last label,
// which holds the bracketed count.
struct Row {
    QPushButton* button;
    QString name;
    QString count;
};

// Every item must already carry its button whose first and last layout widgets are labels.
// rowsInViewHaveTheirButtons therefore uses its own check, because there rows get buttons lazily.
QList<Row> rows(ContextMenuWidget& page) {
    QList<Row> out;
    QListWidget* list = ContextMenuTestAccess::list(page);
    for (int i = 0; i < list->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(list->itemWidget(list->item(i)));
        QLayout* layout = button->layout();
        out.append({button, qobject_cast<QLabel*>(layout->itemAt(0)->widget())->text(),
                    qobject_cast<QLabel*>(layout->itemAt(layout->count() - 1)->widget())->text()});
    }
    return out;
}

// Each string is a full key path added with no values.
std::shared_ptr<MapRegistry> registryWith(const QStringList& verbs) {
    auto reg = std::make_shared<MapRegistry>();
    for (const QString& verb : verbs)
        reg->addKey(verb);
    return reg;
}

} // namespace

void TestList::init() {
    m_root = std::make_unique<TestRoot>();
}

void TestList::rowsSortedColouredAndCounted() {
    auto reg =
        registryWith({R + QStringLiteral("*\\shell\\gamma"), R + QStringLiteral("*\\shell\\beta"),
                      R + QStringLiteral("Directory\\shell\\beta"), R + QStringLiteral("*\\shell\\Alpha")});
    // The second argument is the companion text: key, newline, entry name, the same form the
    // end-to-end test reads back from .txt files.
    m_root->writePair(QStringLiteral("b"), R + QStringLiteral("*\\shell\\beta\nbeta"), "x");
    m_root->writePair(QStringLiteral("d"), R + QStringLiteral("*\\shell\\delta\ndelta"), "x");
    auto page = makePage(reg);
    using A = ContextMenuTestAccess;
    A::findDisabledFolder(*page);
    A::refreshList(*page);

    const QList<Row> list = rows(*page);
    QStringList names, counts;
    for (const Row& row : list) {
        names << row.name;
        counts << row.count;
    }
    // Names sort ignoring case, so Alpha comes before beta. beta shows once even though it is both
    // active and archived. Its count [2] matches its two distinct key paths, because the archived
    // key repeats an active one.
    QCOMPARE(names, (QStringList{"Alpha", "beta", "delta", "gamma"}));
    QCOMPARE(counts, (QStringList{"[1]", "[2]", "[1]", "[1]"}));
    QCOMPARE(list[1].button->isChecked(), true); // in both places: active
    QCOMPARE(list[2].button->isChecked(), false);
    QVERIFY(list[1].button->styleSheet().contains(QStringLiteral("background-color: #d4edda")));
    QVERIFY(list[2].button->styleSheet().contains(QStringLiteral("background-color: #f8d7da")));
    // Totals count names, not keys. Active 3 is Alpha, beta and gamma; Disabled 1 is delta; beta,
    // which is in both places, counts once.
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Total: 4 (Active: 3 | Disabled: 1)"));
    QCOMPARE(list[0].button->height(), 45);
    QCOMPARE(A::list(*page)->item(0)->sizeHint(), QSize(0, 50));
}

void TestList::modes_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("folderValid");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statusColour");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("tooltip");

    const QString storageTip =
        QStringLiteral("Storage path configuration error. Fix path via 'Select Folder' or rule.json.");
    const QStringList all{"a", "b", "c", "d"};
    const QStringList activeOnly{"a", "b", "c"};
    // A valid folder shows all four names; read-only only adds the suffix and the tooltip.
    QTest::newRow("administrator") << true << true << QStringLiteral("Total: 4 (Active: 3 | Disabled: 1)")
                                   << QStringLiteral("#0078d4") << all << QString();
    QTest::newRow("read-only") << false << true
                               << QStringLiteral("Total: 4 (Active: 3 | Disabled: 1) [READ ONLY]")
                               << QStringLiteral("#0078d4") << all
                               << QStringLiteral("Restart as Administrator to modify this item.");
    // With an invalid folder the archived entry d is not listed, and every row carries the storage
    // tooltip.
    QTest::newRow("invalid folder") << true << false << QStringLiteral("Error: Storage folder invalid.")
                                    << QStringLiteral("red") << activeOnly << storageTip;
    QTest::newRow("invalid folder, read-only")
        << false << false << QStringLiteral("Error: Storage folder invalid.") << QStringLiteral("red")
        << activeOnly << storageTip;
}

void TestList::modes() {
    QFETCH(bool, admin);
    QFETCH(bool, folderValid);
    QFETCH(QString, status);
    QFETCH(QString, statusColour);
    QFETCH(QStringList, names);
    QFETCH(QString, tooltip);

    auto reg = registryWith({R + QStringLiteral("*\\shell\\a"), R + QStringLiteral("*\\shell\\b"),
                             R + QStringLiteral("*\\shell\\c")});
    m_root->writePair(QStringLiteral("d"), R + QStringLiteral("*\\shell\\d\nd"), "x");
    auto page = makePage(reg, {admin, {}});
    using A = ContextMenuTestAccess;
    A::findDisabledFolder(*page);
    // Overwritten after findDisabledFolder and before the scan, so the scan sees the forced value
    // whatever the folder on disk looks like.
    A::folderValid(*page) = folderValid;
    A::refreshList(*page);

    QCOMPARE(A::status(*page)->text(), status);
    QVERIFY(A::status(*page)->styleSheet().contains(QStringLiteral("color: %1;").arg(statusColour)));
    QStringList shown;
    for (const Row& row : rows(*page)) {
        shown << row.name;
        // An empty tooltip marks the usable case: enabled with a pointing cursor. Any tooltip
        // means disabled with an arrow cursor.
        const bool usable = tooltip.isEmpty();
        QCOMPARE(row.button->isEnabled(), usable);
        QCOMPARE(row.button->toolTip(), tooltip);
        QCOMPARE(row.button->cursor().shape(), usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // A row that cannot be used keeps its colours.
        QVERIFY(row.button->styleSheet().contains(
            row.name == QLatin1String("d") ? QStringLiteral("#f8d7da") : QStringLiteral("#d4edda")));
    }
    QCOMPARE(shown, names);
}

void TestList::emptyScan() {
    m_root->makeStorage();
    auto page = makePage(std::make_shared<MapRegistry>());
    using A = ContextMenuTestAccess;
    // Status reads Ready. until updateStatusLabel runs. With nothing found, the counts read zero
    // rather than an error.
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Ready."));
    A::updateStatusLabel(*page);
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Total: 0 (Active: 0 | Disabled: 0)"));
    A::findDisabledFolder(*page);
    A::refreshList(*page);
    QCOMPARE(A::list(*page)->count(), 0);
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Total: 0 (Active: 0 | Disabled: 0)"));
}

void TestList::namesAreShownAsTyped() {
    auto reg = std::make_shared<MapRegistry>();
    // The MUIVerb value supplies the shown name for this key, and the pair's entry name supplies
    // the archived one.
    reg->setValue(R + QStringLiteral("*\\shell\\markup"), QStringLiteral("MUIVerb"),
                  QStringLiteral("<b>x</b>"));
    m_root->writePair(QStringLiteral("img"), R + QStringLiteral("*\\shell\\img\n<img src=x>"), "x");
    auto page = makePage(reg);
    ContextMenuTestAccess::findDisabledFolder(*page);
    ContextMenuTestAccess::refreshList(*page);
    const QList<Row> list = rows(*page);
    QCOMPARE(list.size(), 2);
    for (const Row& row : list) {
        auto* label = qobject_cast<QLabel*>(row.button->layout()->itemAt(0)->widget());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Both names must come through as typed in plain text. They sort with "<b" before "<i", so
    // markup ends up first.
    QCOMPARE(list[0].name, QStringLiteral("<b>x</b>"));
    QCOMPARE(list[1].name, QStringLiteral("<img src=x>"));
}

void TestList::rescanScheduledDuringARescanAddsNothing() {
    auto reg = registryWith({R + QStringLiteral("*\\shell\\a"), R + QStringLiteral("Folder\\shell\\b")});
    m_root->writePair(QStringLiteral("c"), R + QStringLiteral("*\\shell\\c\nc"), "x");
    auto page = makePage(reg);
    using A = ContextMenuTestAccess;
    A::findDisabledFolder(*page);
    // Due while the rescan lets the event loop run.
    QTimer::singleShot(0, page.get(), [&page] { A::refreshList(*page); });
    A::refreshList(*page);
    // Three rows, each counted [1] and holding one key per name, show that the nested rescan
    // appended nothing twice.
    QCOMPARE(A::list(*page)->count(), 3);
    QCOMPARE(A::active(*page).value(QStringLiteral("a")).size(), 1);
    QCOMPARE(A::disabled(*page).value(QStringLiteral("c")).size(), 1);
    QStringList counts;
    for (const Row& row : rows(*page))
        counts << row.count;
    QCOMPARE(counts, (QStringList{"[1]", "[1]", "[1]"}));
    QCOMPARE(A::status(*page)->text(), QStringLiteral("Total: 3 (Active: 2 | Disabled: 1)"));
    // The guard is released: a later rescan runs.
    reg->addKey(R + QStringLiteral("Drive\\shell\\d"));
    A::refreshList(*page);
    QCOMPARE(A::list(*page)->count(), 4);
}

void TestList::findButtonByNameIsExact() {
    auto reg = registryWith({R + QStringLiteral("*\\shell\\Share"), R + QStringLiteral("*\\shell\\Print")});
    m_root->makeStorage();
    auto page = makePage(reg);
    using A = ContextMenuTestAccess;
    A::findDisabledFolder(*page);
    A::refreshList(*page);
    QPushButton* share = A::findButtonByName(*page, QStringLiteral("Share"));
    QVERIFY(share);
    // Print sorts before Share, so Share is the second row.
    QCOMPARE(share, rows(*page).at(1).button);
    // Matching is exact: a different case or a prefix finds no button.
    QVERIFY(!A::findButtonByName(*page, QStringLiteral("share")));
    QVERIFY(!A::findButtonByName(*page, QStringLiteral("Shar")));
}

void TestList::updateButtonStyle_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QStringList>("triple"); // background, text, border
    const QStringList green{"#d4edda", "#155724", "#c3e6cb"};
    QTest::newRow("active") << true << false << green;
    // When both flags are set, the active style is used.
    QTest::newRow("active wins") << true << true << green;
    QTest::newRow("disabled") << false << true << QStringList{"#f8d7da", "#721c24", "#f5c6cb"};
    QTest::newRow("neither") << false << false << QStringList{"#e2e3e5", "#383d41", "#d6d8db"};
}

void TestList::updateButtonStyle() {
    QFETCH(bool, active);
    QFETCH(bool, disabled);
    QFETCH(QStringList, triple);
    auto page = makePage(std::make_shared<MapRegistry>());
    QPushButton button;
    button.setCheckable(true);
    // Starting from the opposite checked state proves updateButtonStyle sets the checked state to
    // match active.
    button.setChecked(!active);
    ContextMenuTestAccess::updateButtonStyle(*page, &button, active, disabled);
    QCOMPARE(button.isChecked(), active);
    // The whole sheet is compared: %1 is the background, %2 the label text and %3 the border. The
    // disabled state repeats the same background and border, which is why unusable rows keep their
    // colours in modes.
    QCOMPARE(button.styleSheet(),
             QStringLiteral(
                 "QPushButton {  border: 1px solid %3; border-radius: 6px;  margin-bottom: 4px;  "
                 "background-color: %1;}QPushButton:disabled {  background-color: %1;  border: 1px solid "
                 "%3;  opacity: 1.0;}QPushButton QLabel { color: %2; background-color: transparent; "
                 "border: none; font-size: 14px; font-weight: 500; }")
                 .arg(triple[0], triple[1], triple[2]));
}

void TestList::rowsInViewHaveTheirButtons() {
    // More rows than fit: a row gets its button when it comes into view, which must never leave a
    // row on screen without one.
    QStringList keys;
    // Names run from e000 to e299, zero-padded to three digits, so text order equals numeric order
    // and row i must show the name built from i.
    for (int i = 0; i < 300; ++i)
        keys << R + QStringLiteral("*\\shell\\e%1").arg(i, 3, 10, QLatin1Char('0'));
    m_root->makeStorage();
    auto page = makePage(registryWith(keys));
    using A = ContextMenuTestAccess;
    page->resize(900, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QListWidget* list = A::list(*page);
    QTRY_COMPARE(list->count(), 300);

    // Collects names of rows that are not hidden and overlap the viewport, yet lack a visible
    // button or show another row's name.
    const auto missingInView = [list] {
        QStringList missing;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            if (item->isHidden() || !list->visualItemRect(item).intersects(list->viewport()->rect()))
                continue;
            auto* button = qobject_cast<QPushButton*>(list->itemWidget(item));
            const QString name = QStringLiteral("e%1").arg(row, 3, 10, QLatin1Char('0'));
            if (!button || !button->isVisible() ||
                qobject_cast<QLabel*>(button->layout()->itemAt(0)->widget())->text() != name)
                missing << name;
        }
        return missing;
    };
    QScrollBar* bar = list->verticalScrollBar();
    QTRY_COMPARE(missingInView(), QStringList());
    // Checked at the top, the middle and the bottom of the scroll range.
    bar->setValue(bar->maximum() / 2);
    QTRY_COMPARE(missingInView(), QStringList());
    bar->setValue(bar->maximum());
    QTRY_COMPARE(missingInView(), QStringList());
    // Rows hidden above bring others into view without any scrolling (a search does this).
    bar->setValue(0);
    // Hiding every even row among the first 150 pulls later rows up into view while the scroll
    // value stays at 0.
    for (int row = 0; row < 150; row += 2)
        list->setRowHidden(row, true);
    QTRY_COMPARE(missingInView(), QStringList());

    // A row never in view is built when asked for, as it would have been.
    QPushButton* far = A::findButtonByName(*page, QStringLiteral("e251"));
    QVERIFY(far);
    QCOMPARE(list->itemWidget(list->item(251)), far);
    // e251 has one active key, so its count reads [1] and its button is checked and styled green.
    QCOMPARE(qobject_cast<QLabel*>(far->layout()->itemAt(2)->widget())->text(), QStringLiteral("[1]"));
    QVERIFY(far->isChecked());
    QVERIFY(far->styleSheet().contains(QStringLiteral("background-color: #d4edda")));

    // Tab follows the rows' order, whatever order they were built in.
    QStringList tabOrder;
    // Walks the focus chain from the list back round to itself, keeping only row buttons parented
    // to the viewport. Their labels must come out sorted, which for these padded names is row
    // order.
    for (QWidget* w = list->nextInFocusChain(); w != list; w = w->nextInFocusChain()) {
        if (w->parentWidget() == list->viewport() && qobject_cast<QPushButton*>(w))
            tabOrder << qobject_cast<QLabel*>(w->layout()->itemAt(0)->widget())->text();
    }
    QVERIFY(tabOrder.size() > 1);
    QVERIFY(tabOrder.contains(QStringLiteral("e251")));
    QStringList sorted = tabOrder;
    sorted.sort();
    QCOMPARE(tabOrder, sorted);
}

QTEST_MAIN(TestList)
#include "tst_cm_list.moc"
