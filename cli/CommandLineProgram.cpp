/*
 * Runs namecard-cli's command line. A top-level parser answers bad usage, --help and --version
 * itself. The first positional argument then picks a command from a fixed table, and the remaining
 * arguments, the command's name first, go to that command's run function. "help NAME" runs the
 * named command with --help, so each command prints its own help text. --version prints the
 * version that prepareApplication stored in QCoreApplication.
 */
#include "cli/CommandLineProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "paint/Fonts.h"

namespace cli {

namespace {

// Pairs a command's name with its entry point. The entry point gets the arguments with the
// command's own name first and returns the exit status.
struct Command {
    QString name;
    int (*run)(const QStringList& arguments);
};

const Command commands[] = {
    {QStringLiteral("render"), runRender},
    {QStringLiteral("batch"), runBatch},
    {QStringLiteral("decode"), runDecode},
};

// Linear search by exact name; nullptr for an unknown name. "help" is not in the table, so callers
// test for it first.
const Command* findCommand(const QString& name) {
    for (const Command& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Makes name cards as the namecard window does, without a window or a display.\n"
        "\n"
        "Commands:\n"
        "  render  make one card from options\n"
        "  batch   make one card per row of a CSV table, on every core at once\n"
        "  decode  decode a picture with the program's decoders, write it as PNG or BMP\n"
        "  help    describe a command: namecard-cli help render"));
    parser.addOption(helpOption());
    parser.addOption(versionOption);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("render, batch, decode or help."),
                                 QStringLiteral("COMMAND [ARGUMENTS...]"));
    // Everything from the command's name on belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

int runHelp(const QCommandLineParser& parser, const QStringList& arguments) {
    if (arguments.size() == 1) {
        printOut(commandHelp(parser, QString()));
        return exitDone;
    }
    const Command* command = findCommand(arguments[1]);
    // Both "help render extra" and "help nope" end here, and the message repeats every word after
    // "help".
    if (arguments.size() > 2 || !command) {
        return usageError(
            QString(), QStringLiteral("help: no command \"%1\"").arg(arguments.mid(1).join(u' ')));
    }
    // The command parses ["render", "--help"] with its own parser, which prints that command's
    // options and exits with exitDone.
    return command->run({command->name, QStringLiteral("--help")});
}

}  // namespace

void prepareApplication(const QString& version) {
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setApplicationVersion(version);
    paint::installUiFonts();
}

int runCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describe(parser);
    // QCommandLineParser treats the first element as the program's name, so it is put back in
    // front of the arguments.
    if (!parser.parse(QStringList{programName} + arguments)) {
        return usageError(QString(), parser.errorText());
    }
    if (parser.isSet(helpOption())) {
        printOut(commandHelp(parser, QString()));
        return exitDone;
    }
    if (parser.isSet(versionOption)) {
        printOut(
            QStringLiteral("%1 %2\n").arg(programName, QCoreApplication::applicationVersion()));
        return exitDone;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty()) {
        return usageError(QString(), QStringLiteral("no command given"));
    }
    // Tested before the table lookup because "help" has no entry of its own.
    if (rest[0] == u"help") {
        return runHelp(parser, rest);
    }
    const Command* command = findCommand(rest[0]);
    if (!command) {
        return usageError(QString(), QStringLiteral("no command \"%1\"").arg(rest[0]));
    }
    return command->run(rest);
}

}  // namespace cli
