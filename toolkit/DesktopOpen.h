// The desktop's "open" action for web addresses.
#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace toolkit {

// Asks the desktop to open `address` in the user's default browser (xdg-open, found on the
// PATH the program was started with); true when the desktop accepted the request. Returns
// without waiting for the browser. What neverHandedOut names is never handed to the desktop.
bool openInBrowser(const QString& address);

// Whether `address` is one never handed to the desktop: a local file, inline data, a script or
// one of the browser's own pages (file:, data:, javascript:, about:), whatever the case of its
// scheme and blanks around it.
bool neverHandedOut(const QString& address);

// Keeps the environment the process was started with, for every program started for the
// desktop: call first thing, before the program sets any variable of its own. What the program
// sets or changes later (for its browser engine, say) stays out of the user's browser.
void rememberStartEnvironment();
// What a program started for the desktop receives: the environment remembered at start (the
// present one when none was), and the user's home folder as its working folder.
QProcessEnvironment desktopEnvironment();
QString desktopWorkingFolder();
// Starts `program` detached with desktopEnvironment() in desktopWorkingFolder(); true when it
// started. A program name without a slash is looked up on that environment's PATH.
bool startForDesktop(const QString& program, const QStringList& arguments);

// openInBrowser, and when the desktop refuses, the commands named by the BROWSER environment
// variable (the free desktops' stand-in for the registered handler of web pages), tried in
// turn until one starts. Gives back whether the last attempt succeeded.
bool openInBrowserWithFallback(const QString& address);

// Replaces the desktop's opener (tests record the addresses instead); an empty function
// restores the real one.
using DesktopOpener = std::function<bool(const QString& address)>;
void setDesktopOpener(DesktopOpener opener);

// Replaces how the fallback starts a program (tests record the argument list instead).
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setProgramStarter(ProgramStarter starter);

// The argument lists that a BROWSER value gives for `address`, one per command of its
// ":"-separated list: "%s" in a word is replaced by the address, else the address is appended
// as one more word. Words are separated by blanks and grouped by quotes; nothing else is
// special, as the list runs as a program and its arguments, never through a shell.
QList<QStringList> browserCommandsFor(const QString& browserVariable, const QString& address);

}  // namespace toolkit
