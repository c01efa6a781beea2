// Running namecard-cli as its own process, the way scripts and users run it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

struct CliRun {
    int exitCode = -1;  // -1: it did not start, or it ended by a signal
    QByteArray out;     // what it wrote to standard output
    QByteArray errors;  // what it wrote to standard error
};

// Runs `program` with `arguments` in `folder` (empty: the current one), standard input empty,
// and waits for its end.
CliRun runProgram(const QString& program, const QStringList& arguments,
                  const QString& folder = QString());

}  // namespace testsupport
