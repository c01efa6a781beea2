#include "app/EmbeddedBrowserSupport.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "paint/Fonts.h"

namespace app {

namespace {

// A forum page in a pane of 390 x 225 pixels needs a few dozen megabytes of script memory; a
// page that takes more than this is stopped (its renderer ends, and the pane says so) before
// it takes the machine's memory.
constexpr int pageHeapMegabytes = 256;

// Chromium's own network traffic (component updates, sync, field trials, safe-browsing lists)
// is of no use to a pane that shows one forum. The pane draws in software (see below), so
// Chromium needs no GPU either; one renderer process serves every page the pane shows. The
// zygotes stay even without the sandbox (as root): every page process is forked from them, so
// none inherits the terminal (toolkit/web/EngineProcessOutput.h), for about 10 MB.
QByteArray defaultChromiumFlags() {
    return "--disable-background-networking --disable-component-update --disable-sync "
           "--disable-domain-reliability --no-first-run --no-default-browser-check "
           "--disable-gpu --disable-gpu-shader-disk-cache --renderer-process-limit=1 "
           "--js-flags=--max-old-space-size=" +
           QByteArray::number(pageHeapMegabytes);
}

// A D-Bus address names no characters outside this set unescaped.
QByteArray dbusAddressValue(const QByteArray& path) {
    return path.toPercentEncoding("/.-_*", "~", '%');
}

QtMessageHandler qtMessages = nullptr;

// Qt warns on every start of a session that names no runtime folder (a root shell, say), and
// then takes a folder of its own: nothing for the user to do. Nor about a font's bearings.
void dropNoticesWithoutAction(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
         paint::isFontBearingNote(message))) {
        return;
    }
    qtMessages(type, context, message);
}

}  // namespace

void prepareQuietStart() {
    // Messages that only inform (the browser engine's settings dump, its "sandboxing
    // disabled" note as root) or help debugging are not printed; warnings and errors are.
    // QT_LOGGING_RULES still overrides this.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    qtMessages = qInstallMessageHandler(dropNoticesWithoutAction);

    // With no session bus named, libdbus "autolaunches" one for the X display, and that
    // daemon outlives the program. Point D-Bus at the place where a user's session bus lives
    // instead: a bus there is used, and otherwise the connection fails quietly.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            runtime = "/run/user/" + QByteArray::number(getuid());
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dbusAddressValue(runtime + "/bus"));
    }
}

void prepareEmbeddedBrowser() {
    // Chromium will not start as root inside its sandbox (the whole process would exit), so
    // the sandbox is switched off then, and only then.
    const bool sandboxed = geteuid() != 0;
    if (!sandboxed) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // A user's own choice of flags wins over ours.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", defaultChromiumFlags());
    }
    // Qt WebEngine 6.4 on Linux keeps the renderer's accessibility off unless told otherwise, and
    // a screen reader would then hear the window's controls but nothing of the page in the pane.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")) {
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    }
    // The pane is drawn by Qt Quick's software renderer: no OpenGL in the program at all,
    // which spares the GL driver's memory (Mesa's software rasteriser with LLVM under Xvfb,
    // about 50 MB) and a window composed through OpenGL at every caret blink.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    // The program writes no file but the card the user saves: no shader caches in the home
    // folder from Qt's scene graph or the GL driver either, when a user chooses OpenGL.
    if (!qEnvironmentVariableIsSet("QT_DISABLE_SHADER_DISK_CACHE")) {
        qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    }
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE")) {
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    }
}

}  // namespace app
