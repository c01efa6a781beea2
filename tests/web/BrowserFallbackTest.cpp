// When the desktop refuses an address: the browser named by BROWSER, run without a shell.
#include <QFile>
#include <QTemporaryDir>

#include "WebFixture.h"
#include "toolkit/HyperLinker.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

// The address the home-area link is expected to open. The fixture tests compare opened and started
// against it.
const QString address = "http://" + ui::forumHost + "/index.php?m=area";

// A BROWSER value and the argument lists browserCommandsFor must build from it, one list per
// command, in the order they are tried.
struct CommandCase {
    const char* browser;
    QList<QStringList> commands;
};

TEST(BrowserCommands, ComeFromTheBrowserVariable) {
    const QString a = address;
    // The table requires the following. A blank value gives no command. Words split on spaces, and
    // quotes group words and are dropped. ':' separates commands, and empty ones are skipped. %s
    // is replaced by the address in place, and without %s the address is appended, so "lynx:w3m
    // %s" gives lynx plus the address and w3m with the address. ';' and '$0' stay literal
    // arguments.
    const CommandCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"firefox", {{"firefox", a}}},
        {"firefox --new-tab", {{"firefox", "--new-tab", a}}},
        {"firefox --new-tab=%s --x", {{"firefox", "--new-tab=" + a, "--x"}}},
        {"'/opt/my browser/run' \"-p default\"", {{"/opt/my browser/run", "-p default", a}}},
        {"lynx:w3m %s", {{"lynx", a}, {"w3m", a}}},
        {"::lynx::", {{"lynx", a}}},
        {"sh -c 'echo $0' ;", {{"sh", "-c", "echo $0", ";", a}}},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(toolkit::browserCommandsFor(QString::fromUtf8(c.browser), a), c.commands)
            << c.browser;
    }
}

// Shell syntax of every kind sits in one string, both with %s and with the address appended. It
// must come back untouched as a single argument.
TEST(BrowserCommands, AnAddressStaysOneArgumentWhateverItHolds) {
    const QString hostile = QStringLiteral("http://x/$(touch /tmp/pwned);a&b 'q' \"d\" `id`|c");
    EXPECT_EQ(toolkit::browserCommandsFor(QStringLiteral("run %s"), hostile),
              (QList<QStringList>{{"run", hostile}}));
    EXPECT_EQ(toolkit::browserCommandsFor(QStringLiteral("run"), hostile),
              (QList<QStringList>{{"run", hostile}}));
}

using LinkFallbackTest = WebTest;

TEST_F(LinkFallbackTest, ARefusedLinkRunsTheBrowserCommand) {
    auto* linker = control<toolkit::HyperLinker>(ui::names::homeAreaLink);
    QWidget* widget = linker->widget();
    desktopAccepts = false;
    // Two commands: the first has no %s, so the address is appended to it. The second takes it in
    // place of %s.
    qputenv("BROWSER", "refused-browser:my-browser --new-window %s");

    programStarts = true;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    EXPECT_EQ(opened, QStringList{address});
    // The first command of the list is taken as started: the second is not tried.
    EXPECT_EQ(started, (QList<QStringList>{{"refused-browser", address}}));
    EXPECT_TRUE(linker->isVisited());

    started.clear();
    // When every command fails to start, both are tried in order, and the link then reports not
    // visited, although the first click had marked it.
    programStarts = false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    EXPECT_EQ(started, (QList<QStringList>{{"refused-browser", address},
                                           {"my-browser", "--new-window", address}}));
    EXPECT_FALSE(linker->isVisited());
}

TEST_F(LinkFallbackTest, AnAcceptedLinkTriesNothingElse) {
    // The desktop accepts by default here, so the BROWSER value must never be used.
    qputenv("BROWSER", "my-browser");
    QWidget* widget = control(ui::names::signInLink)->widget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(LinkFallbackTest, NoBrowserVariableLeavesTheLinkUnvisited) {
    // With the desktop refusing and no command started, the address still reaches opened once, but
    // the link is not marked visited.
    desktopAccepts = false;
    auto* linker = control<toolkit::HyperLinker>(ui::names::forumLink);
    QWidget* widget = linker->widget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(linker->isVisited());
}

// The real start of a program: a script that writes each argument it receives on a line.
TEST_F(LinkFallbackTest, TheBrowserCommandGetsTheAddressAsOneArgumentAndNoShellRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("browser.sh"));
    const QString output = dir.filePath(QStringLiteral("argv.txt"));
    const QString trap = dir.filePath(QStringLiteral("pwned"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes its arguments to a temporary file and then moves it into place, so the
        // wait below sees the output only once it is complete.
        file.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
            "mv \"$0.tmp\" \"" +
            output.toUtf8() + "\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Each shell construct would create the trap file if any shell interpreted the address.
    const QString hostile =
        QStringLiteral("http://x/$(touch %1);a&b`touch %1`|touch %1 'q'").arg(trap);
    // An empty starter restores real process starts, so the script actually runs.
    toolkit::setProgramStarter({});
    desktopAccepts = false;
    qputenv("BROWSER", (script + QStringLiteral(" --url=%s")).toUtf8());

    EXPECT_TRUE(toolkit::openInBrowserWithFallback(hostile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(output); }, 10000));
    QFile result(output);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // Exactly one line is expected: "--url=" joined to the whole address proves it arrived as one
    // argument with %s replaced inside the word. The trap is checked only after the script has
    // finished writing.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), QStringLiteral("--url=") + hostile + '\n');
    EXPECT_FALSE(QFile::exists(trap));
    EXPECT_EQ(opened, QStringList{hostile});
}

TEST_F(LinkFallbackTest, AMissingBrowserProgramIsAFailure) {
    toolkit::setProgramStarter({});
    desktopAccepts = false;
    // The program cannot start, and that failure is the result: openInBrowserWithFallback returns
    // false.
    qputenv("BROWSER", "/nonexistent/browser-program");
    EXPECT_FALSE(toolkit::openInBrowserWithFallback(address));
}

}  // namespace
