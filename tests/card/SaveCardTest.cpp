// Saving the card through the real save dialog, and the dialog settings that carry over.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "pictures/decoders/LoadPicture.h"
#include "tests/card/CardPixels.h"
#include "tests/card/CardWindow.h"
#include "tests/card/PictureFiles.h"
#include "tests/support/BmpChecks.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/ReadOnlyFolder.h"
#include "ui/CardFileActions.h"
#include "ui/design/ControlNames.h"

namespace {

using namespace cardtest;
using testsupport::FileDialogDriver;

// Size of every BMP this file saves; the same figure RenderCommandTest expects from the window's
// save.
constexpr qsizetype savedCardBytes = 126054;

// The card as saved: its 24-bit bottom-up BMP file, byte for byte.
void expectBmpOf(const QByteArray& bmp, const QImage& card) {
    // The ASSERT returns only from this helper on a wrong size; expectBmpFileOf then checks the
    // bytes against the card.
    ASSERT_EQ(bmp.size(), savedCardBytes);
    testsupport::expectBmpFileOf(bmp, card);
}

// Unlike RenderCommandTest, each test builds a new CardWindow, so remembered dialog settings such
// as the last file name and default extension start empty in every test.
class SaveCardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = QDir(dir_.path()).canonicalPath();
        startDirectory_ = QDir::currentPath();
        window_ = std::make_unique<CardWindow>();
    }

    void TearDown() override {
        // The window goes before the working directory is restored.
        window_.reset();
        QDir::setCurrent(startDirectory_);
    }

    QString path(const QString& name) const { return folder_ + u'/' + name; }

    // Saves through the dialog, typing `name` and answering a replace question with `replace`.
    void saveAs(const QString& name, QMessageBox::StandardButton replace = QMessageBox::Yes) {
        FileDialogDriver driver;
        // The message box handler is armed from inside the file dialog handler, so it waits for a
        // box shown after the name is confirmed; when the file does not exist no replace question
        // comes and that handler simply goes unused.
        driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            driver.whenShown<QMessageBox>(
                [replace](QMessageBox* box) { FileDialogDriver::press(box, replace); });
            FileDialogDriver::typeAndConfirm(dialog, name);
        });
        window_->main().saveCard();
    }

    // Saves as saveAs does, and also answers a box about a failed save, if one comes: yields
    // the text of every such box (none when the save succeeded).
    QStringList saveFailingAs(const QString& name,
                              std::optional<QMessageBox::StandardButton> replace = {}) {
        QStringList failures;
        FileDialogDriver driver;
        // Arms a handler that checks the failure box's object name, title, single button and
        // application modality, records its text and presses Ok.
        auto answerFailure = [&driver, &failures] {
            driver.whenShown<QMessageBox>([&failures](QMessageBox* box) {
                EXPECT_EQ(box->objectName(), QString::fromLatin1(ui::saveFailedBoxName));
                EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
                EXPECT_EQ(box->buttons().size(), 1);
                EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
                failures << box->text();
                FileDialogDriver::press(box, QMessageBox::Ok);
            });
        };
        driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            if (replace) {
                // The failure box can only come once the replace question is answered.
                driver.whenShown<QMessageBox>([&, answer = *replace](QMessageBox* box) {
                    answerFailure();
                    FileDialogDriver::press(box, answer);
                });
            } else {
                // Without a replace answer the first box after confirming is the failure box; a
                // successful save shows none and failures stays empty.
                answerFailure();
            }
            FileDialogDriver::typeAndConfirm(dialog, name);
        });
        window_->main().saveCard();
        return failures;
    }

    void cancelSave() {
        FileDialogDriver driver;
        // Rejecting is the same as pressing Cancel.
        driver.whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        window_->main().saveCard();
        EXPECT_EQ(driver.stepsRun(), 1);
    }

    std::unique_ptr<CardWindow> window_;
    QTemporaryDir dir_;
    QString folder_;
    QString startDirectory_;
};

TEST_F(SaveCardTest, SavedFileOfEveryTemplateIsItsPreviewAsBmp) {
    // For each of templates 1 to 4: save, check the dialog remembered the path, compare the bytes
    // with the card, then decode with the project's own loader and compare pixels.
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        window_->selectTemplate(number);
        const QString file = path(QStringLiteral("card%1.bmp").arg(number));
        saveAs(file);
        EXPECT_EQ(window_->main().fileDialog().fileName, file);
        const QByteArray bmp = readBytes(file);
        expectBmpOf(bmp, window_->card());

        const auto decoded = pictures::loadPictureFile(file.toStdString());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(differingPixels(toImage(*decoded), window_->card(), wholeCard), 0);
    }
}

TEST_F(SaveCardTest, ReplacingALongerFileLeavesNoTraceOfIt) {
    const QString file = path(QStringLiteral("old.bmp"));
    // 200000 bytes is more than the saved card, so the size check in expectBmpOf shows the old
    // file was cut to the new length, not partly overwritten.
    ASSERT_TRUE(writeBytes(file, QByteArray(200000, 'x')));
    saveAs(file, QMessageBox::Yes);
    expectBmpOf(readBytes(file), window_->card());
}

TEST_F(SaveCardTest, CancellingWritesNothingAndKeepsTheLastName) {
    const QString first = path(QStringLiteral("first.bmp"));
    saveAs(first);
    ASSERT_EQ(window_->main().fileDialog().fileName, first);
    // The texts change after the first save, so any write during the cancelled save would change
    // first.bmp's bytes.
    window_->setTexts({QStringLiteral("changed"), {}, {}, {}, {}});
    const QByteArray before = readBytes(first);

    cancelSave();
    EXPECT_EQ(window_->main().fileDialog().fileName, first);
    EXPECT_EQ(readBytes(first), before);
    // Only first.bmp may exist; the cancel must not create any other file.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{QStringLiteral("first.bmp")});
}

TEST_F(SaveCardTest, UnwritableTargetSaysWhyAndKeepsTheOldFile) {
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("locked")));
    const QString existing = locked + QStringLiteral("/old.bmp");
    const QByteArray oldBytes("an old file that must survive");
    // make() turns the folder read-only with old.bmp inside it and returns false where that cannot
    // be done, in which case the test is skipped.
    testsupport::ReadOnlyFolder readOnly(locked);
    if (!readOnly.make(QStringLiteral("old.bmp"), oldBytes)) {
        GTEST_SKIP() << "no way to make a read-only folder here";
    }
    // Root meets the read-only file system; an ordinary user the permission bits.
    const bool root = readOnly.isReadOnlyFileSystem();

    // Replacing the existing file; the reason differs by who runs the test: a read-only disk for
    // root, a read-only file for an ordinary user.
    const QStringList replaced = saveFailingAs(existing, QMessageBox::Yes);
    EXPECT_EQ(replaced, QStringList{QStringLiteral("名片没有保存。\n文件：%1\n原因：%2。")
                                        .arg(existing, root ? QStringLiteral("磁盘是只读的")
                                                            : QStringLiteral("文件是只读的"))});
    EXPECT_EQ(readBytes(existing), oldBytes);

    const QString fresh = locked + QStringLiteral("/new.bmp");
    // A new file needs no replace question; for an ordinary user the reason is the missing write
    // permission on the folder.
    const QStringList created = saveFailingAs(fresh);
    EXPECT_EQ(created, QStringList{QStringLiteral("名片没有保存。\n文件：%1\n原因：%2。")
                                       .arg(fresh, root ? QStringLiteral("磁盘是只读的")
                                                        : QStringLiteral("没有写入权限"))});
    // Hidden files are listed too, so a leftover temporary file from the failed writes would also
    // be caught.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.bmp")});
}

TEST_F(SaveCardTest, SuccessfulSaveShowsNoBox) {
    const QString file = path(QStringLiteral("card.bmp"));
    EXPECT_TRUE(saveFailingAs(file).isEmpty());
    expectBmpOf(readBytes(file), window_->card());
    // Replacing an existing file, too.
    EXPECT_TRUE(saveFailingAs(file, QMessageBox::Yes).isEmpty());
    expectBmpOf(readBytes(file), window_->card());
}

TEST_F(SaveCardTest, ChosenAvatarIsTheSaveDialogsFirstNameAndCanBeReplacedByTheCard) {
    const QString avatar = path(QStringLiteral("face.bmp"));
    ASSERT_TRUE(solidImage(50, 50, qRgb(10, 200, 90)).save(avatar, "BMP"));
    {
        FileDialogDriver driver;
        driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            // Before any card is saved the avatar dialog adds no suffix to a typed name.
            EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
            FileDialogDriver::typeAndConfirm(dialog, avatar);
        });
        window_->main().chooseAvatar();
        ASSERT_EQ(driver.stepsRun(), 1);
    }
    EXPECT_EQ(window_->editBox(ui::names::avatarBox).content(), avatar);
    // The avatar box is filled with the chosen colour, within 2 per channel.
    EXPECT_TRUE(allNear(window_->card(), avatarBox, qRgb(10, 200, 90), 2));

    // Confirming the offered name unchanged replaces the avatar file with the card.
    FileDialogDriver driver;
    QStringList offered;
    QString shownName;
    // The save dialog now offers the avatar file; its selection and name box are recorded, Return
    // confirms the name unchanged and Yes answers the replace question.
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->selectedFiles();
        shownName = FileDialogDriver::nameBox(dialog)->text();
        driver.whenShown<QMessageBox>(
            [](QMessageBox* box) { FileDialogDriver::press(box, QMessageBox::Yes); });
        QTest::keyClick(FileDialogDriver::nameBox(dialog), Qt::Key_Return);
    });
    window_->main().saveCard();
    EXPECT_EQ(offered, QStringList{avatar});
    // The selection holds the full path while the name box shows only the file name.
    EXPECT_EQ(shownName, QStringLiteral("face.bmp"));
    // The avatar file now holds the card itself.
    expectBmpOf(readBytes(avatar), window_->card());
}

TEST_F(SaveCardTest, AfterASaveTheAvatarDialogAddsBmpToAnExtensionlessName) {
    const QString card = path(QStringLiteral("mine.bmp"));
    saveAs(card);
    // A save as BMP leaves "bmp" as the remembered default extension.
    EXPECT_EQ(window_->main().fileDialog().defaultExtension, QStringLiteral("bmp"));

    FileDialogDriver driver;
    QString suffix;
    QStringList offered;
    // The avatar dialog now opens with that suffix and the last saved card selected; typing "mine"
    // without an extension is completed to mine.bmp.
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        suffix = dialog->defaultSuffix();
        offered = dialog->selectedFiles();
        FileDialogDriver::typeAndConfirm(dialog, path(QStringLiteral("mine")));
    });
    window_->main().chooseAvatar();
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_EQ(offered, QStringList{card});
    EXPECT_EQ(window_->editBox(ui::names::avatarBox).content(), card);
    // The saved card, read back as the avatar, is drawn shrunk into the box.
    EXPECT_EQ(differingPixels(window_->card(), composeCard(1, initialTexts(), card), wholeCard), 0);
}

TEST_F(SaveCardTest, CancellingTheAvatarDialogLeavesTheAvatarBox) {
    // A hand-typed avatar value must survive a cancelled avatar dialog.
    window_->setAvatar(QStringLiteral("typed by hand"));
    FileDialogDriver driver;
    driver.whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    window_->main().chooseAvatar();
    EXPECT_EQ(driver.stepsRun(), 1);
    EXPECT_EQ(window_->editBox(ui::names::avatarBox).content(), QStringLiteral("typed by hand"));
    // Cancelling leaves the remembered file name empty, as no file was chosen before.
    EXPECT_TRUE(window_->main().fileDialog().fileName.isEmpty());
}

TEST_F(SaveCardTest, OffersBmpFirstAndPng) {
    FileDialogDriver driver;
    QStringList types;
    int selected = -1;
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // The type list is looked up by object name; if it is not found types stays empty and the
        // check below fails.
        if (auto* list = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < list->count(); ++i) {
                types << list->itemText(i);
            }
            selected = list->currentIndex();
        }
        dialog->reject();
    });
    window_->main().saveCard();
    EXPECT_EQ(types,
              (QStringList{QStringLiteral("图片文件(*.bmp)"), QStringLiteral("PNG 图片(*.png)")}));
    EXPECT_EQ(selected, 0);
}

TEST_F(SaveCardTest, PngTypeOrPngNameGivesAPngOfTheSamePixels) {
    // A typed name and the type picked in the dialog (0 BMP, 1 PNG, in the offered order), with
    // the file that should result and whether it is PNG.
    struct FormatCase {
        const char* name;
        int type;  // the type picked in the dialog
        QString typed;
        QString written;
        bool png;
    };
    // A bare name takes the picked type's extension; a ".png" name in any case gives PNG even
    // under the BMP type; any other extension is kept and the picked type decides the format.
    const FormatCase cases[] = {
        {"PNG type, bare name", 1, QStringLiteral("card"), QStringLiteral("card.png"), true},
        {"BMP type, .png name", 0, QStringLiteral("typed.png"), QStringLiteral("typed.png"), true},
        {"BMP type, .PNG name", 0, QStringLiteral("LOUD.PNG"), QStringLiteral("LOUD.PNG"), true},
        {"PNG type, other extension", 1, QStringLiteral("odd.gif"), QStringLiteral("odd.gif"),
         true},
        {"BMP type, bare name", 0, QStringLiteral("plain"), QStringLiteral("plain.bmp"), false},
        {"BMP type, other extension", 0, QStringLiteral("other.jpg"), QStringLiteral("other.jpg"),
         false},
    };
    window_->selectTemplate(3);
    const QString bmpFile = path(QStringLiteral("reference.bmp"));
    saveAs(bmpFile);
    // The reference is saved as BMP and read back with Qt's own reader, so each PNG is compared
    // with an independently decoded file.
    const QImage bmp = QImage(bmpFile, "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(bmp.isNull());
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogDriver driver;
        driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            FileDialogDriver::pickType(dialog, c.type);
            FileDialogDriver::typeAndConfirm(dialog, path(c.typed));
        });
        window_->main().saveCard();
        ASSERT_EQ(driver.stepsRun(), 1);
        EXPECT_EQ(window_->main().fileDialog().fileName, path(c.written));
        const QByteArray bytes = readBytes(path(c.written));
        if (!c.png) {
            expectBmpOf(bytes, window_->card());
            continue;
        }
        // A PNG file must begin with the format's fixed signature bytes.
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage png = QImage::fromData(bytes, "PNG");
        // The card is saved without an alpha channel.
        EXPECT_FALSE(png.hasAlphaChannel());
        EXPECT_EQ(differingPixels(png.convertToFormat(QImage::Format_RGB32), bmp, wholeCard), 0);
        // PNG compression must bring the file under a third of the BMP's size.
        EXPECT_LT(bytes.size(), savedCardBytes / 3);
    }
}

}  // namespace
