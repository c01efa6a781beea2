#include "card/OffscreenApplication.h"

#include <string>

#include "paint/Fonts.h"

namespace card {

namespace {

// Qt 6.4 looks for a Flatpak marker in the runtime folder while it starts, and complains when
// XDG_RUNTIME_DIR is unset (cron, a system service) or someone else's (su); we use no runtime
// folder at all. Its notes on fonts' bearings are no one's business either.
QtMessageHandler qtHandler = nullptr;
void dropNotesWithoutAction(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("QStandardPaths: ")) ||
                                 paint::isFontBearingNote(message))) {
        return;
    }
    qtHandler(type, context, message);
}

}  // namespace

std::unique_ptr<QGuiApplication> startOffscreenApplication(const char* programName) {
    // Qt keeps the argument count and vector for the application's life: one per process.
    static std::string name;
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static int argc = 3;
    static char* argv[4] = {};
    name = programName;
    argv[0] = name.data();
    argv[1] = platformOption;
    argv[2] = platform;
    qtHandler = qInstallMessageHandler(dropNotesWithoutAction);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    paint::installUiFonts();
    return app;
}

}  // namespace card
