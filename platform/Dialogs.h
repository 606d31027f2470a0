#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QString>

class QWidget;

// Every message box, directory picker and text input of the program goes through here.
// In production each call is exactly the matching static Qt call. Tests switch interception on:
// message boxes are then recorded instead of shown, and the pickers answer with the value queued
// by setNextDirectory / setNextText (used once, then cleared; an empty queue answers "cancelled").
// A program started with OLVEX_DIALOGS_TO_STDERR set intercepts from the start and writes each
// dialog to standard error as one line "<kind>: <title>: <text>", so a test can run it whole.
namespace Dialogs {

inline constexpr const char* kToStandardErrorVariable = "OLVEX_DIALOGS_TO_STDERR";

enum class Kind { Information, Warning, Critical, Directory, Text };

struct Shown {
    Kind kind;
    QString title; // caption of a directory picker
    QString text;  // label of a text input, start directory of a picker
};

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options);
QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                const QString& text, bool* ok);

// Test hooks.
void setIntercept(bool on);
bool isIntercepting();
void setNextDirectory(const QString& dir);
void setNextText(const QString& text, bool ok = true);
QList<Shown> shown();
QList<Shown> takeShown();
void reset(); // forget queued answers and recorded dialogs

} // namespace Dialogs
