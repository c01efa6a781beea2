// namecard-cli: the name card maker's work without its window.
//   namecard-cli render [options] -o CARD.bmp|CARD.png|-
//   namecard-cli batch [options] TABLE.csv
//   namecard-cli decode INPUT OUTPUT.png|OUTPUT.bmp
//   namecard-cli help [COMMAND], --help, --version
#include <QCommandLineParser>
#include <QGuiApplication>
#include <string_view>

#include "card/paint/Fonts.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace {

struct Command {
    QString name;
    int (*run)(const QStringList& arguments);
};

const Command commands[] = {
    {QStringLiteral("render"), cli::runRender},
    {QStringLiteral("batch"), cli::runBatch},
    {QStringLiteral("decode"), cli::runDecode},
};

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
    parser.addOption(cli::helpOption());
    parser.addOption(versionOption);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("render, batch, decode or help."),
                                 QStringLiteral("COMMAND [ARGUMENTS...]"));
    // Everything from the command's name on belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

int runHelp(const QCommandLineParser& parser, const QStringList& arguments) {
    if (arguments.size() == 1) {
        cli::printOut(cli::commandHelp(parser, QString()));
        return cli::exitDone;
    }
    const Command* command = findCommand(arguments[1]);
    if (arguments.size() > 2 || !command) {
        return cli::usageError(
            QString(), QStringLiteral("help: no command \"%1\"").arg(arguments.mid(1).join(u' ')));
    }
    return command->run({command->name, QStringLiteral("--help")});
}

int runCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(QStringList{cli::programName} + arguments)) {
        return cli::usageError(QString(), parser.errorText());
    }
    if (parser.isSet(cli::helpOption())) {
        cli::printOut(cli::commandHelp(parser, QString()));
        return cli::exitDone;
    }
    if (parser.isSet(versionOption)) {
        cli::printOut(QStringLiteral("%1 %2\n").arg(cli::programName,
                                                    QCoreApplication::applicationVersion()));
        return cli::exitDone;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty()) {
        return cli::usageError(QString(), QStringLiteral("no command given"));
    }
    if (rest[0] == u"help") {
        return runHelp(parser, rest);
    }
    const Command* command = findCommand(rest[0]);
    if (!command) {
        return cli::usageError(QString(), QStringLiteral("no command \"%1\"").arg(rest[0]));
    }
    return command->run(rest);
}

// Qt 6.4 looks for a Flatpak marker in the runtime folder while it starts, and complains when
// XDG_RUNTIME_DIR is unset (cron) or someone else's (su); we use no runtime folder at all.
QtMessageHandler qtHandler = nullptr;
void dropRuntimeFolderNotes(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) {
        return;
    }
    qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    // The offscreen platform, whatever QT_QPA_PLATFORM says: nothing is shown, so no display
    // is needed, and the user's arguments never reach Qt's own option parsing.
    char program[] = "namecard-cli";
    char platformOption[] = "-platform";
    char platform[] = "offscreen";
    int appArgc = 3;
    char* appArgv[] = {program, platformOption, platform, nullptr};
    qtHandler = qInstallMessageHandler(dropRuntimeFolderNotes);
    QGuiApplication app(appArgc, appArgv);
    qInstallMessageHandler(qtHandler);
    QCoreApplication::setApplicationName(cli::programName);
    QCoreApplication::setApplicationVersion(QStringLiteral(NAMECARD_VERSION));
    paint::installUiFonts();
    return runCommandLine(arguments);
}
