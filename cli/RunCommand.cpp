/*
 * Handles the part of every command's start that needs no request. It adds --list-templates when
 * asked, parses, and answers bad usage, --help or --list-templates with an exit status. It returns
 * nothing so that runCommand goes on to build the request. Help is tested first, so with both
 * flags only the help is printed.
 */
#include "cli/RunCommand.h"

#include "cli/TemplateNumbers.h"

namespace cli {

namespace {

QCommandLineOption listTemplatesOption() {
    return QCommandLineOption(QStringLiteral("list-templates"),
                              QStringLiteral("List the templates' numbers and names, and exit."));
}

}  // namespace

std::optional<int> parseOrAnswer(QCommandLineParser& parser, const QString& command,
                                 const QStringList& arguments, bool listsTemplates) {
    if (listsTemplates) {
        parser.addOption(listTemplatesOption());
    }
    QString error;
    if (!parseCommand(parser, arguments, error)) {
        return usageError(command, error);
    }
    if (parser.isSet(helpOption())) {
        printOut(commandHelp(parser, command));
        return exitDone;
    }
    if (listsTemplates && parser.isSet(listTemplatesOption())) {
        printOut(templateList());
        return exitDone;
    }
    return std::nullopt;
}

}  // namespace cli
