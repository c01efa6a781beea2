// namecard-cli: the name card maker's work without its window.
//   namecard-cli render [options] -o CARD.bmp|CARD.png|-
//   namecard-cli batch [options] TABLE.csv
//   namecard-cli decode INPUT OUTPUT.png|OUTPUT.bmp
//   namecard-cli help [COMMAND], --help, --version
#include <QGuiApplication>

#include "cli/CommandLineProgram.h"

namespace {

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
    cli::prepareApplication(QStringLiteral(NAMECARD_VERSION));
    return cli::runCommandLine(arguments);
}
