/*
 * Routes every message box, directory picker and text input either to the matching Qt static call
 * or, while interception is on, to a process-wide record with queued answers. All functions share
 * one State reached through state(). Its interception flag starts on when the standard-error
 * variable is set, and setIntercept changes it afterwards. Intercepted calls go through record,
 * which appends to the shown list and, in standard-error mode, prints one line per dialog. Tests
 * queue answers before the call that consumes them and read the log with shown or takeShown.
 */
#include "platform/Dialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QQueue>
#include <cstdio>

namespace {

// Process-wide test state; both answer queues are consumed first in, first out.
struct State {
    // A test that starts the program itself cannot click a box away, so it asks for them on stderr.
    bool toStandardError = qEnvironmentVariableIsSet(Dialogs::kToStandardErrorVariable);
    // Printing to standard error implies interception, since no box could be clicked away;
    // setIntercept can still switch interception off later, while printing stays as it was set at
    // start.
    bool intercept = toStandardError;
    QQueue<QString> directories;
    QQueue<QPair<QString, bool>> texts;
    QList<Dialogs::Shown> shown;
};

// A function-local static, so the environment variable is read on the first dialog or test hook
// rather than during static initialisation.
State& state() {
    static State s;
    return s;
}

const char* kindName(Dialogs::Kind kind) {
    switch (kind) {
    case Dialogs::Kind::Information:
        return "information";
    case Dialogs::Kind::Warning:
        return "warning";
    case Dialogs::Kind::Critical:
        return "critical";
    case Dialogs::Kind::Directory:
        return "directory";
    case Dialogs::Kind::Text:
        return "text";
    }
    return "dialog";
}

void record(Dialogs::Kind kind, const QString& title, const QString& text) {
    state().shown.append({kind, title, text});
    if (state().toStandardError) {
        QString line = text;
        // Newlines are escaped so each dialog stays on one stderr line: a text of two lines prints
        // with a literal backslash-n between them.
        line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        std::fprintf(stderr, "%s: %s: %s\n", kindName(kind), title.toLocal8Bit().constData(),
                     line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

} // namespace

namespace Dialogs {

void information(QWidget* parent, const QString& title, const QString& text) {
    if (state().intercept)
        return record(Kind::Information, title, text);
    QMessageBox::information(parent, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text) {
    if (state().intercept)
        return record(Kind::Warning, title, text);
    QMessageBox::warning(parent, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    if (state().intercept)
        return record(Kind::Critical, title, text);
    QMessageBox::critical(parent, title, text);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options) {
    if (state().intercept) {
        record(Kind::Directory, caption, dir);
        // The picker is recorded with its caption as title and its start directory as text; with
        // no queued answer it returns an empty string, the same as a cancelled picker.
        return state().directories.isEmpty() ? QString() : state().directories.dequeue();
    }
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                const QString& text, bool* ok) {
    if (state().intercept) {
        record(Kind::Text, title, label);
        // An empty queue answers as a cancelled input: ok is false and the text is empty.
        if (state().texts.isEmpty()) {
            if (ok)
                *ok = false;
            return QString();
        }
        const auto answer = state().texts.dequeue();
        if (ok)
            *ok = answer.second;
        // A queued answer with ok false also yields empty text, whatever text was queued with it.
        return answer.second ? answer.first : QString();
    }
    return QInputDialog::getText(parent, title, label, mode, text, ok);
}

void setIntercept(bool on) {
    state().intercept = on;
}
bool isIntercepting() {
    return state().intercept;
}
void setNextDirectory(const QString& dir) {
    state().directories.enqueue(dir);
}
void setNextText(const QString& text, bool ok) {
    state().texts.enqueue({text, ok});
}
QList<Shown> shown() {
    return state().shown;
}

// Swapping hands over the recorded list and leaves the shared one empty, so each dialog is
// returned by at most one call.
QList<Shown> takeShown() {
    QList<Shown> out;
    out.swap(state().shown);
    return out;
}

// The intercept and standard-error flags are left as they are.
void reset() {
    state().directories.clear();
    state().texts.clear();
    state().shown.clear();
}

} // namespace Dialogs
