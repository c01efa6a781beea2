// namecard-cli's command line run inside the test's own process: the code the program's main()
// runs once Qt has started, with what it writes to standard output and standard error caught.
// A table of a hundred argument lists costs milliseconds instead of a hundred launches.
#pragma once

#include <QString>
#include <QStringList>

#include "tests/support/CliProcess.h"

namespace testsupport {

// Runs `arguments` (without the program's name) in `folder` (empty: the current one) and
// returns the exit status and both streams, as runProgram does for the real process. The
// test program gets a QGuiApplication on the offscreen platform, as namecard-cli has.
CliRun runCliInProcess(const QStringList& arguments, const QString& folder = QString());

}  // namespace testsupport
