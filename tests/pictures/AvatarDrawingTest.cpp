// The avatar as the card gets it: chosen in the dialog, decoded for the box it fills, and
// drawn through its alpha.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "card/Avatar.h"
#include "paint/PaintBuffer.h"
#include "pictures/decoders/LoadPicture.h"
#include "tests/pictures/builders/PngBuilder.h"
#include "tests/support/FileDialogDriver.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/EditBox.h"
#include "toolkit/Window.h"
#include "ui/CardFileActions.h"

namespace {

using namespace picturetest;

// Builds a 240 x 60 window holding one 200 x 20 edit box at (8, 8); the test looks the box up by
// the same name after buildControls, so the two strings must stay equal.
toolkit::WindowDesign windowWithAvatarBox() {
    toolkit::ControlDesign box;
    box.name = QStringLiteral("编辑框5");
    box.kind = toolkit::ControlKind::EditBox;
    box.left = 8;
    box.top = 8;
    box.width = 200;
    box.height = 20;
    toolkit::WindowDesign design;
    design.name = QStringLiteral("avatarWindow");
    design.outerWidth = 240;
    design.outerHeight = 60;
    design.controls = {box};
    return design;
}

TEST(ChooseAvatar, OffersTheClassicPairFirstAndEveryDrawableKindSecond) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A real 4 x 4 PNG on disk gives the dialog a file to select, and its path is what the box
    // must end up holding.
    const QString png = folder.filePath(QStringLiteral("face.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(png, "PNG"));
    toolkit::Window window(windowWithAvatarBox());
    window.buildControls();
    auto* avatarBox = window.find<toolkit::EditBox>(QStringLiteral("编辑框5"));
    ASSERT_NE(avatarBox, nullptr);
    toolkit::CommonDlg dialog;
    dialog.initialDirectory = folder.path();

    QStringList shown;
    QStringList secondMasks;
    testsupport::FileDialogDriver driver;
    // Runs once the file dialog shows. It records the text of each type entry, picks the second
    // entry and reads the masks the dialog's file model then filters by. It then selects the PNG
    // and queues accept, so the dialog closes from its event loop and not inside this callback.
    driver.whenShown<QFileDialog>([&](QFileDialog* fileDialog) {
        QComboBox* types = testsupport::FileDialogDriver::typeBox(fileDialog);
        for (int i = 0; types != nullptr && i < types->count(); ++i) {
            shown << types->itemText(i);
        }
        // With fewer than two entries the key press is skipped and secondMasks stays empty, which
        // fails the later check.
        if (types != nullptr && types->count() > 1) {
            // As a user picks the second pair from the list.
            QTest::keyClick(types, Qt::Key_Down);
            if (auto* model = fileDialog->findChild<QFileSystemModel*>()) {
                secondMasks = model->nameFilters();
            }
        }
        fileDialog->selectFile(png);
        QMetaObject::invokeMethod(fileDialog, "accept", Qt::QueuedConnection);
    });
    ui::chooseAvatar(dialog, *avatarBox, nullptr);

    // The narrow pair of three kinds comes first; the second entry lists every kind that can be
    // drawn.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)"),
                                  QStringLiteral("所有支持的图片(*.bmp;*.jpg;*.jpeg;*.png;*.gif;"
                                                 "*.ico;*.cur;*.pcx)")}));
    EXPECT_EQ(secondMasks, (QStringList{"*.bmp", "*.jpg", "*.jpeg", "*.png", "*.gif", "*.ico",
                                        "*.cur", "*.pcx"}));
    // Accepting the dialog writes the chosen file's full path into the avatar box.
    EXPECT_EQ(avatarBox->content(), png);
}

// A 2 x 1 PNG: opaque red, then white at half alpha; drawn over black.
TEST(AvatarDrawing, PartialAlphaBlendsOverTheCard) {
    // One row of RGBA bytes: 255,0,0,255 is opaque red, and 255,255,255,128 is white at alpha 128.
    const Bytes file = pngFile(
        {pngHeader(2, 1, 8, pngTruecolourAlpha),
         pngChunk("IDAT", zlibCompressed(unfilteredRows({{255, 0, 0, 255, 255, 255, 255, 128}}))),
         pngEnd()});
    const std::optional<raster::Picture> picture = pictures::loadPictureBytes(file);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->hasMask);
    // Both smoothing modes must blend the same way, since the halves are far from the stretched
    // seam.
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smoothed" : "nearest pixel");
        paint::PaintBuffer card(Qt::black, smooth);
        card.setSize(40, 20);
        card.drawPictureStretched(*picture, 0, 0, 40, 20);
        // Column 2 comes from the red source pixel. Column 37 comes from the white one, and white
        // at 128/255 over black gives about 128 in every channel; a tolerance of 2 absorbs
        // rounding.
        EXPECT_EQ(card.image().pixel(2, 10), qRgb(255, 0, 0));
        const QRgb blended = card.image().pixel(37, 10);
        EXPECT_NEAR(qRed(blended), 128, 2);
        EXPECT_EQ(qRed(blended), qGreen(blended));
        EXPECT_EQ(qRed(blended), qBlue(blended));
    }
}

// A photo far larger than the box comes decoded smaller and looks, once stretched into the
// box, as the full picture would.
TEST(AvatarDrawing, LargePhotoIsDecodedForTheBoxAndLooksTheSame) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            // Red and green gradients across the photo, with a 200-pixel blue checkerboard, give
            // detail that a poor downscale would blur visibly.
            photo.setPixel(x, y,
                           qRgb(x * 255 / 1600, y * 255 / 1200, (x / 200 + y / 200) % 2 * 255));
        }
    }
    ASSERT_TRUE(photo.save(path, "JPEG", 90));

    // The first call asks for a picture sized for a 90 x 90 box; the second decodes at full size.
    const std::optional<raster::Picture> forBox = card::loadAvatar(path, {90, 90});
    const std::optional<raster::Picture> full = card::loadAvatar(path);
    ASSERT_TRUE(forBox && full);
    EXPECT_EQ(full->width, 1600);
    EXPECT_EQ(forBox->width, 200);  // 1/8: the smallest scale that is still 90 high
    // At 1/16 the photo would be 100 x 75, under 90 high, so 1/8 (1600 / 8 = 200, 1200 / 8 = 150)
    // is expected.
    EXPECT_EQ(forBox->height, 150);

    paint::PaintBuffer fromScaled(Qt::white);
    paint::PaintBuffer fromFull(Qt::white);
    for (paint::PaintBuffer* card : {&fromScaled, &fromFull}) {
        card->setSize(90, 90);
    }
    fromScaled.drawPictureStretched(*forBox, 0, 0, 90, 90);
    fromFull.drawPictureStretched(*full, 0, 0, 90, 90);
    int largest = 0;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 90; ++x) {
            const QRgb a = fromScaled.image().pixel(x, y);
            const QRgb b = fromFull.image().pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)),
                                std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // No channel of any of the 8100 pixels may differ by more than 24 out of 255 between the two
    // drawings.
    EXPECT_LE(largest, 24);
}

}  // namespace
