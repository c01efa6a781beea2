// namecard-cli render: the same card as the window, from the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "pictures/BmpExport.h"
#include "tests/card/CardWindow.h"
#include "tests/card/PictureFiles.h"
#include "tests/support/CliProcess.h"
#include "tests/support/FileDialogDriver.h"

namespace {

using namespace cardtest;
using testsupport::FileDialogDriver;

// One CardWindow serves the whole suite. It is made once, before the first test, and each test
// resets it in SetUp.
class RenderCommandTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Test mode sends QStandardPaths locations to test folders, so the window does not touch
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
        window_ = std::make_unique<CardWindow>();
    }
    static void TearDownTestSuite() { window_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The canonical path resolves links, so the window and the program are given the same
        // folder path.
        folder_ = QDir(dir_.path()).canonicalPath();
        window_->reset();
    }

    QString path(const QString& name) const { return folder_ + u'/' + name; }

    // Every run gets the render subcommand put in front of its arguments.
    static testsupport::CliRun render(const QStringList& arguments) {
        return testsupport::runProgram(QStringLiteral(NAMECARD_CLI),
                                       QStringList{QStringLiteral("render")} + arguments);
    }

    static std::unique_ptr<CardWindow> window_;
    QTemporaryDir dir_;
    QString folder_;
};

std::unique_ptr<CardWindow> RenderCommandTest::window_;

TEST_F(RenderCommandTest, SampleWritesTheBytesTheWindowSavesAtStart) {
    // For each extension, the window saves its starting card through the file dialog, then the
    // program writes --sample to a file with the same extension. The two files must match exactly.
    for (const char* extension : {"bmp", "png"}) {
        SCOPED_TRACE(extension);
        const QString saved = path(QStringLiteral("window.") + QLatin1String(extension));
        FileDialogDriver driver;
        driver.whenShown<QFileDialog>(
            [&](QFileDialog* dialog) { FileDialogDriver::typeAndConfirm(dialog, saved); });
        window_->main().saveCard();
        // The dialog must have been shown and confirmed exactly once.
        ASSERT_EQ(driver.stepsRun(), 1);

        const QString out = path(QStringLiteral("cli.") + QLatin1String(extension));
        const testsupport::CliRun run =
            render({QStringLiteral("--sample"), QStringLiteral("-o"), out});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QByteArray windowBytes = readBytes(saved);
        ASSERT_FALSE(windowBytes.isEmpty());
        EXPECT_TRUE(readBytes(out) == windowBytes);
    }
    EXPECT_EQ(readBytes(path(QStringLiteral("window.bmp"))).size(), 126054);
    EXPECT_TRUE(readBytes(path(QStringLiteral("window.png"))).startsWith("\x89PNG"));
}

struct InputsCase {
    const char* what;
    // The cases pair the program's arguments with the state the window is given by hand.
    QStringList arguments;  // AVATAR stands for the test folder's path
    int templateNumber;     // what the window is given
    card::CardTexts texts;
    const char* avatar;  // a file name in the test folder, "" for none
};

TEST_F(RenderCommandTest, SameInputsGiveTheWindowsCard) {
    ASSERT_TRUE(
        solidImage(30, 70, qRgb(250, 120, 10)).save(path(QStringLiteral("face.bmp")), "BMP"));
    // Far larger than the avatar box: both decode it smaller for the box, in the same way.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            // A gradient crossed with an XOR pattern, so any difference in how the two shrink the
            // photo changes pixels.
            photo.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1200, (x ^ y) & 0xFF));
        }
    }
    ASSERT_TRUE(photo.save(path(QStringLiteral("photo.jpg")), "JPEG", 90));
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("folder")));
    // A GIF header cut short, standing for an avatar that cannot be decoded.
    ASSERT_TRUE(writeBytes(path(QStringLiteral("damaged.gif")), QByteArray("GIF89a\x01")));
    const card::CardTexts& sample = initialTexts();
    // Arguments are split on "|", so a value with spaces stays one argument. A trailing "--qq|"
    // gives qq an empty value, which blanks that row even under --sample.
    const auto args = [](const char* text) { return QString::fromUtf8(text).split(u'|'); };
    const InputsCase cases[] = {
        {"nothing given: blank rows, the default avatar", {}, 1, {}, ""},
        {"one row given, the others blank",
         args("--nickname|小红"),
         1,
         {QStringLiteral("小红"), {}, {}, {}, {}},
         ""},
        {"--sample fills the rows not given",
         args("--sample|--nickname|小红|--qq|"),
         1,
         {QStringLiteral("小红"), sample[1], sample[2], QString(), sample[4]},
         ""},
        {"template 2, Chinese texts",
         args("-t|2|--nickname|小明|--forum|论坛|--qq|12345|--signature|你好，世界"),
         2,
         {QStringLiteral("小明"), QStringLiteral("论坛"), QString(), QStringLiteral("12345"),
          QStringLiteral("你好，世界")},
         ""},
        {"template 3, blank rows and an avatar file",
         args("--template|3|--nickname|  abc|--forum|\u3000|--title|\t|--signature|sig|--avatar|"
              "AVATAR/face.bmp"),
         3,
         {QStringLiteral("  abc"), QStringLiteral("\u3000"), QStringLiteral("\t"), QString(),
          QStringLiteral("sig")},
         "face.bmp"},
        {"a photo far larger than the avatar box",
         args("--avatar|AVATAR/photo.jpg"),
         1,
         {},
         "photo.jpg"},
        {"an optional folder as avatar: the box stays empty",
         args("-t|4|--avatar|AVATAR/folder|--avatar-optional"),
         4,
         {},
         "folder"},
        {"an optional damaged avatar: the box stays empty",
         args("--avatar|AVATAR/damaged.gif|--avatar-optional"),
         1,
         {},
         "damaged.gif"},
        {"an optional avatar that does not exist: the default avatar",
         args("--avatar|AVATAR/missing.jpg|--avatar-optional"),
         1,
         {},
         "missing.jpg"},
    };
    for (const InputsCase& c : cases) {
        SCOPED_TRACE(c.what);
        window_->selectTemplate(c.templateNumber);
        window_->setTexts(c.texts);
        // An empty avatar name gives the window no avatar path, which is the default avatar.
        window_->setAvatar(*c.avatar ? path(QString::fromUtf8(c.avatar)) : QString());
        QStringList arguments = c.arguments;
        // AVATAR in the arguments is replaced by the test folder.
        arguments.replaceInStrings(QStringLiteral("AVATAR"), folder_);
        const QString out = path(QStringLiteral("card.bmp"));
        const testsupport::CliRun run = render(arguments << QStringLiteral("-o") << out);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // The program's BMP must equal the BMP made from the window's own card surface.
        EXPECT_TRUE(readBytes(out) == pictures::surfaceToBmp(window_->card()));
    }
}

}  // namespace
