// namecard-cli: the name card maker's work without its window.
//   namecard-cli render [options] -o CARD.bmp|CARD.png|-
//   namecard-cli batch [options] TABLE.csv
//   namecard-cli decode INPUT OUTPUT.png|OUTPUT.bmp
//   namecard-cli help [COMMAND], --help, --version
#include "card/OffscreenApplication.h"
#include "cli/CommandLineProgram.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    const auto app = card::startOffscreenApplication("namecard-cli");
    cli::prepareApplication(QStringLiteral(NAMECARD_VERSION));
    return cli::runCommandLine(arguments);
}
