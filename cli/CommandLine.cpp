/*
 * Output and argument helpers shared by the commands. Messages go out as UTF-8 and are flushed at
 * once, and failures are prefixed with the program and command name. Argument counts are checked,
 * and the help text is adjusted for a command that stands where Qt expects the program's name.
 */
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <cstdio>

namespace cli {

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Each message is flushed at once, so standard output and standard error keep their order when
    // both go to one terminal.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString commandName(const QString& command) {
    // An empty command gives just the program name, for messages about the program as a whole.
    return command.isEmpty() ? programName : programName + u' ' + command;
}

}  // namespace

void printOut(const QString& text) {
    print(stdout, text);
}

void printError(const QString& text) {
    print(stderr, text);
}

void reportFailure(const QString& command, const QString& message) {
    printError(commandName(command) + QStringLiteral(": ") + message + u'\n');
}

int usageError(const QString& command, const QString& message) {
    reportFailure(command, message);
    printError(QStringLiteral("Try '%1 --help' for more information.\n").arg(commandName(command)));
    return exitUsage;
}

QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help and exit."));
}

bool parseCommand(QCommandLineParser& parser, const QStringList& arguments, QString& error) {
    // The command's name stands where parse() expects the program's.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    return true;
}

std::optional<QStringList> positionalArguments(const QCommandLineParser& parser, qsizetype count,
                                               const QString& missing, QString& error) {
    const QStringList given = parser.positionalArguments();
    // Too few gives the caller's own message. Too many names the first extra one: with count 1 and
    // arguments "a b", that is "b".
    if (given.size() < count) {
        error = missing;
        return std::nullopt;
    }
    if (given.size() > count) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(given[count]);
        return std::nullopt;
    }
    return given;
}

QString commandHelp(const QCommandLineParser& parser, const QString& command) {
    QString text = parser.helpText();
    // Qt names the program as it was started; the usage line names the command too.
    const QString program = QCoreApplication::arguments().value(0);
    // Only a match on the first line, the usage line, is replaced, so other mentions of the
    // program path are left alone. With no match, the text comes back unchanged.
    const qsizetype at = text.indexOf(program);
    if (at >= 0 && at < text.indexOf(u'\n')) {
        text.replace(at, program.size(), commandName(command));
    }
    return text;
}

}  // namespace cli
