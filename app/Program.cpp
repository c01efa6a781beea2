#include "app/Program.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <exception>
#include <optional>

#include "app/EmbeddedBrowserSupport.h"
#include "app/PrivateHome.h"
#include "app/QtTranslations.h"
#include "app/SessionEnd.h"
#include "app/StaleFolders.h"
#include "card/CardTemplate.h"
#include "paint/Fonts.h"
#include "toolkit/DesktopOpen.h"
#include "toolkit/Events.h"
#include "toolkit/FatalError.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/MainWindow.h"

namespace app {

namespace {

// The one shutdown hook: releases every template record, then the list. Runs at most once.
class TemplateListOwner {
  public:
    card::TemplateList& create() { return list_.emplace(); }
    void releaseTemplateList() {
        if (list_) {
            list_->clear();
            list_.reset();
        }
    }

  private:
    std::optional<card::TemplateList> list_;
};

// Qt's own components keep settings of their own (the file dialog its history, last folder
// and view) in the user's configuration and read them back at the next start, and the browser
// engine makes folders for storage even off the record, and its certificate database in the
// home folder. The program keeps nothing from one run to the next: Qt's settings, the
// browser's files and a home folder of the process's own live in a private folder that goes
// when the program ends. Made before Qt starts any thread, as HOME changes here.
class PrivateFolder {
  public:
    PrivateFolder() : folder_((removeLeftovers(), privateFolderTemplate())) {
        if (folder_.isValid()) {
            // Held while the program runs, let go by the kernel however it ends: the next
            // start tells a killed run's folder by it.
            lockFd_ = holdPrivateFolder(QFile::encodeName(folder_.path()));
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
            toolkit::setBrowserStorageFolder(folder_.filePath(QStringLiteral("browser")));
            home_ = QFile::encodeName(folder_.filePath(QStringLiteral("home")));
            usePrivateHome(home_);
        }
        // A fatal error ends the process without destructors: the folder goes all the same.
        toolkit::setFatalErrorRelease([this] { remove(); });
    }
    ~PrivateFolder() {
        toolkit::setFatalErrorRelease({});
        remove();
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

  private:
    static QString privateFolderBase() {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
    }
    static QString privateFolderTemplate() {
        return QDir(privateFolderBase()).filePath(QStringLiteral("namecard-XXXXXX"));
    }
    // A run that was killed (SIGKILL, a crash, a power cut) left its folder, links into the
    // user's home and all: gone at the next start.
    static void removeLeftovers() {
        removeStalePrivateFolders(QFile::encodeName(privateFolderBase()));
    }

    // The home's links first, on their own: they must go as links, and their names need not
    // be ones Qt can spell.
    void remove() {
        if (!home_.isEmpty()) {
            removePrivateHome(home_);
        }
        folder_.remove();
        if (lockFd_ >= 0) {
            ::close(lockFd_);
            lockFd_ = -1;
        }
    }

    QTemporaryDir folder_;
    QByteArray home_;
    int lockFd_ = -1;
};

}  // namespace

void chooseQtPlatform() {
    // In a Wayland session a client may not place its own window, so the window could be
    // neither centred nor kept at its designed size there. Unless the user chose a platform,
    // the program runs through XWayland when the session offers it.
    const bool waylandSession =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

int runProgram(int argc, char** argv, const ProgramHooks& hooks) {
    // Before any variable of ours: what the desktop starts for the user gets the user's own.
    toolkit::rememberStartEnvironment();
    prepareQuietStart();
    prepareEmbeddedBrowser();
    chooseQtPlatform();
    const PrivateFolder privateFolder;
    // The program takes no arguments, and Qt's own (-reverse, -style, -platform...) must not
    // change it either: Qt sees the program's name alone. It keeps this array for its life.
    static char fallbackName[] = "namecard";
    char* qtArgv[] = {argc > 0 && argv && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    // The window's own closing sequence ends the loop, not Qt's last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    paint::installUiFonts();
    installQtTranslations(application);
    // A relative avatar path is resolved against the program's own folder until a file
    // dialog moves the working directory.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    TemplateListOwner templates;
    card::TemplateList& templateList = templates.create();

    bool loopStarted = false;
    bool windowGone = false;
    ui::MainWindow mainWindow(templateList);
    mainWindow.setOnUnloaded([&] {
        windowGone = true;
        if (loopStarted) {
            QCoreApplication::exit(0);
        }
    });
    // The session ends (logout, shutdown, Ctrl+C in a terminal): the program closes as by its
    // close box, without the thank-you box nobody would read, and removes its private folder.
    closeOnSessionEnd([&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
        if (mainWindow.exists()) {
            mainWindow.closeQuietly();
        } else if (loopStarted) {
            QCoreApplication::exit(0);
        }
    });
    try {
        mainWindow.load();
    } catch (const std::exception& error) {
        toolkit::raiseFatalError(
            0, QStringLiteral("无法创建主窗口：") + QString::fromUtf8(error.what()));
    }
    if (hooks.afterLoad) {
        hooks.afterLoad(mainWindow);
    }

    int status = 0;
    if (!windowGone && mainWindow.exists()) {
        loopStarted = true;
        status = QApplication::exec();
    }
    toolkit::EventGate::close();
    templates.releaseTemplateList();
    return status;
}

}  // namespace app
