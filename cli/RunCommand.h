// The steps every command of namecard-cli takes, written once: its options described, the
// command line parsed (bad usage, --help and --list-templates answered at once), a request
// made of the options or a usage error, then the work.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "cli/CommandLine.h"

namespace cli {

template <typename Request>
struct CommandSteps {
    QString name;
    // The options and positional arguments, -h/--help and --list-templates aside.
    void (*describe)(QCommandLineParser& parser) = nullptr;
    // The request the parsed options make; none on bad usage, with `error` saying why.
    std::optional<Request> (*requestFrom)(const QCommandLineParser& parser,
                                          QString& error) = nullptr;
    // The work and its exit status; failures are reported on standard error.
    int (*perform)(const Request& request) = nullptr;
    bool listsTemplates = false;  // the commands that make cards answer --list-templates
};

// Describes the options and parses `arguments` (the command's name first). Answers what needs
// no work: bad usage (said on standard error, exitUsage), --help and --list-templates
// (printed, exitDone). Nothing when the command is to go on.
std::optional<int> parseOrAnswer(QCommandLineParser& parser, const QString& command,
                                 const QStringList& arguments, bool listsTemplates);

template <typename Request>
int runCommand(const CommandSteps<Request>& steps, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOption(helpOption());
    steps.describe(parser);
    if (const auto answer = parseOrAnswer(parser, steps.name, arguments, steps.listsTemplates)) {
        return *answer;
    }
    QString error;
    const std::optional<Request> request = steps.requestFrom(parser, error);
    if (!request) {
        return usageError(steps.name, error);
    }
    return steps.perform(*request);
}

}  // namespace cli
