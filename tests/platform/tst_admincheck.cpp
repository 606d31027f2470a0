#include "AdminCheck.h"

#include <QTest>
#include <unistd.h>

class TestAdminCheck : public QObject {
    Q_OBJECT

private slots:
    // Root (as in CI) must unlock the changing mode, any other user must get read-only mode.
    void followsTheEffectiveUser() { QCOMPARE(isProcessAdministrator(), geteuid() == 0); }
};

QTEST_GUILESS_MAIN(TestAdminCheck)
#include "tst_admincheck.moc"
