#include "platform/AdminCheck.h"

#include <QTest>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// shlobj.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

class TestAdminCheckWin : public QObject {
    Q_OBJECT

private slots:
    // The token test against the shell's own answer to the same question: both say "member" in an
    // elevated process (and under Wine, whose user is an administrator), both say no otherwise.
    void agreesWithTheShell() { QCOMPARE(isProcessAdministrator(), IsUserAnAdmin() != FALSE); }
};

QTEST_GUILESS_MAIN(TestAdminCheckWin)
#include "tst_admincheck_win.moc"
