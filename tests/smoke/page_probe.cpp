// Drives the Context Menu Manager page over this face's own registry and `reg` (the real ones on
// Windows, the sandbox elsewhere), for the smoke run of the Windows download:
//   olvex_page_probe ROOT OUT list          what the page lists: "active" or "disabled", the name and
//                                           its key paths, one entry a line, sorted by name
//   olvex_page_probe ROOT OUT toggle NAME   one click on NAME's row, then the list as above
// ROOT is a root folder (rule.json, the storage folder disabled/). The result goes to the file OUT:
// under Wine a console program's output through a pipe is not reliable.
#include "ContextMenuTestSupport.h"
#include "config/AppConfig.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QTextStream>

namespace {

void writeList(ContextMenuWidget& page, QTextStream& out) {
    out << "admin\t" << (ContextMenuTestAccess::isAdmin(page) ? "yes" : "no") << '\n';
    for (auto it = ContextMenuTestAccess::active(page).cbegin();
         it != ContextMenuTestAccess::active(page).cend(); ++it)
        out << "active\t" << it.key() << '\t' << it.value().join(QLatin1Char('|')) << '\n';
    for (auto it = ContextMenuTestAccess::disabled(page).cbegin();
         it != ContextMenuTestAccess::disabled(page).cend(); ++it)
        out << "disabled\t" << it.key() << '\t' << it.value().join(QLatin1Char('|')) << '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool list = args.size() == 4 && args.at(3) == QLatin1String("list");
    const bool toggle = args.size() == 5 && args.at(3) == QLatin1String("toggle");
    if (!list && !toggle) {
        QTextStream(stderr) << "usage: olvex_page_probe ROOT OUT list | toggle NAME\n";
        return 2;
    }

    AppConfig::initializeFrom(args.at(1));
    Dialogs::setIntercept(true); // nothing may wait for a click; what was shown is reported
    ContextMenuWidget page;
    ContextMenuTestAccess::settle(page);

    QSaveFile file(args.at(2));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream out(&file);
    int status = 0;
    if (toggle) {
        const QString name = args.at(4);
        QPushButton* button = ContextMenuTestAccess::findButtonByName(page, name);
        if (!button) {
            out << "no row\t" << name << '\n';
            status = 1;
        } else {
            button->click(); // the row's click reaches the page through a queued call
            QCoreApplication::processEvents();
            out << "status\t" << ContextMenuTestAccess::status(page)->text() << '\n';
        }
    }
    for (const Dialogs::Shown& shown : Dialogs::shown())
        out << "dialog\t" << shown.title << '\t' << shown.text << '\n';
    writeList(page, out);
    out.flush();
    return file.commit() ? status : 1;
}
