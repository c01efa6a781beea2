// namecard-cli render: the same card as the window, from the command line.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "pictures/BmpExport.h"
#include "tests/card/CardPixels.h"
#include "tests/card/CardWindow.h"
#include "tests/card/PictureFiles.h"
#include "tests/support/FileDialogDriver.h"

namespace {

using namespace cardtest;
using testsupport::FileDialogDriver;

// Outcome of one command run. exitCode stays -1 when the process is not done within the wait or
// does not exit normally, so a test expecting 0, 1 or 2 fails in that case.
struct CliRun {
    int exitCode = -1;
    QByteArray errors;
};

// One CardWindow is shared by the whole suite. Each test gets its own temporary folder, and the
// window is reset to its starting card.
class RenderCommandTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Test mode is switched on before the window is built, so any standard locations the
        // window looks up are the test ones.
        QStandardPaths::setTestModeEnabled(true);
        window_ = std::make_unique<CardWindow>();
    }
    static void TearDownTestSuite() { window_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The canonical path resolves links in the temporary folder's path, so paths built by
        // path() compare equal to the paths the window and dialogs report back.
        folder_ = QDir(dir_.path()).canonicalPath();
        // Kept so TearDown can restore the working directory if a test or dialog changes it.
        startDirectory_ = QDir::currentPath();
        // The window outlives each test, so the previous test's template, texts and avatar would
        // otherwise carry over.
        window_->reset();
    }
    void TearDown() override { QDir::setCurrent(startDirectory_); }

    QString path(const QString& name) const { return folder_ + u'/' + name; }

    // Runs the command on the platform this test runs on, so that both draw alike.
    static CliRun render(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child inherits this process's environment but is forced onto the same Qt platform
        // plugin as the test, so fonts and text drawing match the window's.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        process.setProcessEnvironment(environment);
        // NAMECARD_CLI is a macro holding the executable's path; the arguments follow the "render"
        // subcommand.
        process.start(QStringLiteral(NAMECARD_CLI),
                      QStringList{QStringLiteral("render")} + arguments);
        CliRun run;
        // Waits at most 60000 ms; a timeout or crash leaves exitCode at -1.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            return run;
        }
        run.exitCode = process.exitCode();
        // Standard error is kept so that a failing exit-code assertion prints the command's own
        // message.
        run.errors = process.readAllStandardError();
        return run;
    }

    static std::unique_ptr<CardWindow> window_;
    QTemporaryDir dir_;
    QString folder_;
    QString startDirectory_;
};

std::unique_ptr<CardWindow> RenderCommandTest::window_;

TEST_F(RenderCommandTest, DefaultsWriteTheBytesTheWindowSavesAtStart) {
    const QString saved = path(QStringLiteral("window.bmp"));
    FileDialogDriver driver;
    // The handler types the full path into the save dialog and confirms; stepsRun() of 1 shows the
    // dialog appeared and was handled once.
    driver.whenShown<QFileDialog>(
        [&](QFileDialog* dialog) { FileDialogDriver::typeAndConfirm(dialog, saved); });
    window_->main().saveCard();
    ASSERT_EQ(driver.stepsRun(), 1);

    const QString out = path(QStringLiteral("cli.bmp"));
    // Only -o is given, so the command must fall back to the same defaults as a freshly reset
    // window.
    const CliRun run = render({QStringLiteral("-o"), out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QByteArray windowBytes = readBytes(saved);
    // The size is checked first so that a size mismatch is reported on its own rather than as an
    // opaque byte difference.
    ASSERT_EQ(windowBytes.size(), 126054);
    EXPECT_TRUE(readBytes(out) == windowBytes);
}

// One set of inputs given both to the window and, as options, to the command.
struct InputsCase {
    const char* what;
    int templateNumber;
    card::CardTexts texts;
    const char* avatar;  // a file name in the test folder, "" for none
};

TEST_F(RenderCommandTest, SameInputsGiveTheWindowsCard) {
    ASSERT_TRUE(
        solidImage(30, 70, qRgb(250, 120, 10)).save(path(QStringLiteral("face.bmp")), "BMP"));
    // A directory given as the avatar; the command must still exit 0 and draw what the window
    // draws for it.
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("folder")));
    const InputsCase cases[] = {
        {"template 2, Chinese texts",
         2,
         {QStringLiteral("小明"), QStringLiteral("论坛"), QString(), QStringLiteral("12345"),
          QStringLiteral("你好，世界")},
         ""},
        {"template 3, blank rows and an avatar file",
         3,
         {QStringLiteral("  abc"), QStringLiteral("\u3000"), QStringLiteral("\t"), QString(),
          QStringLiteral("sig")},
         "face.bmp"},
        {"template 4, a folder as avatar", 4, {}, "folder"},
    };
    for (const InputsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty file name gives a null QString, which is set on the window and also passed to
        // --avatar as an empty argument.
        const QString avatar = *c.avatar ? path(QString::fromUtf8(c.avatar)) : QString();
        window_->selectTemplate(c.templateNumber);
        window_->setTexts(c.texts);
        window_->setAvatar(avatar);
        const QString out = path(QStringLiteral("card.bmp"));
        // Every text option is passed even when its text is empty, so the command receives empty
        // argument values too.
        const CliRun run =
            render({QStringLiteral("--template"), QString::number(c.templateNumber),
                    QStringLiteral("--nickname"), c.texts[0], QStringLiteral("--forum"), c.texts[1],
                    QStringLiteral("--title"), c.texts[2], QStringLiteral("--qq"), c.texts[3],
                    QStringLiteral("--signature"), c.texts[4], QStringLiteral("--avatar"), avatar,
                    QStringLiteral("-o"), out});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // The command's file is compared with the window's card encoded by the same BMP exporter,
        // so both pixels and encoding must agree.
        EXPECT_TRUE(readBytes(out) == pictures::surfaceToBmp(window_->card()));
    }
}

TEST_F(RenderCommandTest, PngHoldsTheSamePixels) {
    // The upper-case ".PNG" shows that the extension decides the format regardless of case.
    const QString out = path(QStringLiteral("card.PNG"));
    const CliRun run = render({QStringLiteral("-o"), out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QImage png;
    ASSERT_TRUE(png.load(out, "PNG"));
    ASSERT_EQ(png.size(), QSize(cardWidth, cardHeight));
    // The loaded PNG is converted to RGB32 before comparing, since it may load in another pixel
    // format.
    EXPECT_EQ(
        differingPixels(png.convertToFormat(QImage::Format_RGB32), window_->card(), wholeCard), 0);
}

TEST_F(RenderCommandTest, UpperCaseBmpExtensionIsBmp) {
    const QString out = path(QStringLiteral("CARD.BMP"));
    const CliRun run = render({QStringLiteral("-o"), out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(readBytes(out) == pictures::surfaceToBmp(window_->card()));
}

// Each case must exit with 2 and print something on standard error.
TEST_F(RenderCommandTest, BadArgumentsExitWithTwoAndWriteNothing) {
    const QString out = path(QStringLiteral("out.bmp"));
    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"no output", {}},
        {"no output, other options", {QStringLiteral("--template"), QStringLiteral("2")}},
        {"unknown option",
         {QStringLiteral("--colour"), QStringLiteral("red"), QStringLiteral("-o"), out}},
        {"a stray argument", {QStringLiteral("-o"), out, QStringLiteral("extra")}},
        {"-o without its value", {QStringLiteral("-o")}},
        {"an option without its value", {QStringLiteral("-o"), out, QStringLiteral("--nickname")}},
        {"template 0",
         {QStringLiteral("--template"), QStringLiteral("0"), QStringLiteral("-o"), out}},
        {"template 5",
         {QStringLiteral("--template"), QStringLiteral("5"), QStringLiteral("-o"), out}},
        {"template not a number",
         {QStringLiteral("--template"), QStringLiteral("one"), QStringLiteral("-o"), out}},
        {"another extension", {QStringLiteral("-o"), path(QStringLiteral("out.jpg"))}},
        {"no extension", {QStringLiteral("-o"), path(QStringLiteral("out"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = render(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(run.errors.isEmpty());
    }
    // Checked after all cases: the folder is new for this test, so any file here came from one of
    // the rejected runs.
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderCommandTest, UnwritableOutputExitsWithOne) {
    // The parent folder does not exist, so the file cannot be created.
    const QString out = path(QStringLiteral("missing-folder/card.bmp"));
    const CliRun run = render({QStringLiteral("-o"), out});
    // Exit code 1 marks a write failure, apart from the 2 given for bad arguments.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.errors.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out));
}

}  // namespace
