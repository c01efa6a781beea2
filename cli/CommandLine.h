// What the commands of namecard-cli share: exit statuses, messages, help texts.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli {

// The process's exit status: done, failed (nothing or not everything made), bad usage.
enum ExitStatus { exitDone = 0, exitFailed = 1, exitUsage = 2 };

inline const QString programName = QStringLiteral("namecard-cli");

// Writes `text` to standard output or standard error as UTF-8.
void printOut(const QString& text);
void printError(const QString& text);

// "namecard-cli COMMAND: message" on standard error.
void reportFailure(const QString& command, const QString& message);

// Says what is wrong with the command line and where the help is; returns exitUsage.
int usageError(const QString& command, const QString& message);

// -h, --help: every command has it.
QCommandLineOption helpOption();

// Parses `arguments` (the command's name first) with `parser`. False on bad usage, with the
// parser's own words in `error`.
bool parseCommand(QCommandLineParser& parser, const QStringList& arguments, QString& error);

// The parser's help text, its usage line naming "namecard-cli COMMAND".
QString commandHelp(const QCommandLineParser& parser, const QString& command);

// The positional arguments when there are exactly `count`; otherwise none, and `error` says
// what is missing (`missing`) or names the first one too many.
std::optional<QStringList> positionalArguments(const QCommandLineParser& parser, qsizetype count,
                                               const QString& missing, QString& error);

}  // namespace cli
