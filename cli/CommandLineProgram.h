// namecard-cli as a whole, without its process: the command named first, or help and the
// version. The program's main() and the tests run the same code.
#pragma once

#include <QString>
#include <QStringList>

namespace cli {

// What the commands need of the running QGuiApplication: the program's name and version for
// --version and the help texts, and the fonts the cards are drawn with.
void prepareApplication(const QString& version);

// Runs the command line `arguments` (without the program's own name) and returns the exit
// status. Output goes to standard output and standard error.
int runCommandLine(const QStringList& arguments);

}  // namespace cli
