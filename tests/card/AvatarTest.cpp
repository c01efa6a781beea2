// What the avatar box shows for what the avatar path box names.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "assets/Assets.h"
#include "tests/card/CardPixels.h"
#include "tests/card/CardWindow.h"
#include "tests/card/PictureFiles.h"
#include "ui/design/ControlNames.h"

namespace {

using namespace cardtest;

class AvatarTest : public SharedCardWindowTest {
  protected:
    void SetUp() override {
        // The window is shared between tests, so an avatar or text left by an earlier test would
        // change the card; reset clears it first.
        window_->reset();
        ASSERT_TRUE(dir_.isValid());
        // canonicalPath resolves links and dot segments, so the paths built by path() name the
        // files directly.
        folder_ = QDir(dir_.path()).canonicalPath();
        const assets::Bytes gif = assets::defaultAvatar();
        // The embedded default avatar is written out as a file, so defaultAvatarCard can show it
        // by path like any other picture.
        ASSERT_TRUE(
            writeBytes(path("default.gif"), QByteArray(reinterpret_cast<const char*>(gif.data()),
                                                       static_cast<qsizetype>(gif.size()))));
        // A file that exists but is no picture; naming it must give the empty frame, not the
        // default avatar.
        ASSERT_TRUE(writeBytes(path("notes.txt"), "not a picture\n"));
        ASSERT_TRUE(solidImage(40, 40, qRgb(200, 30, 60)).save(path("red.png"), "PNG"));
        ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("photos")));
        // Two JPEGs, so both `*.jpg` and `?.jpg` match more than one file.
        for (const char* name : {"photos/a.jpg", "photos/b.jpg"}) {
            ASSERT_TRUE(solidImage(60, 60, qRgb(20, 120, 220)).save(path(name), "JPEG"));
        }
        ASSERT_TRUE(writeBytes(path("face.ico"), halfTransparentIcon(qRgb(0, 160, 0))));
    }

    QString path(const char* name) const { return folder_ + u'/' + QString::fromUtf8(name); }

    // The card with the default avatar, read from a file of its own bytes.
    QImage defaultAvatarCard() {
        window_->setAvatar(path("default.gif"));
        // copy() detaches the result from the window's image, which the next setAvatar redraws in
        // place.
        return window_->card().copy();
    }

    QTemporaryDir dir_;
    QString folder_;
};

enum class BoxShows { DefaultAvatar, TemplateFrame };

struct AvatarCase {
    const char* what;
    QString avatar;
    BoxShows shows;
};

TEST_F(AvatarTest, NamedEntryDecidesBetweenDefaultAvatarPictureAndEmptyFrame) {
    const QImage withDefault = defaultAvatarCard();
    const QImage background = templateImage(1);
    // Unless the default avatar differs from the template inside the box, the two outcomes below
    // could not be told apart.
    ASSERT_GT(differingPixels(withDefault, background, avatarBox), 0);

    // With the leading space the name matches no file, so it acts like a missing one. A folder, a
    // text file and any mask that matches give the empty frame. A mask that matches nothing gives
    // the default avatar.
    const AvatarCase cases[] = {
        {"nothing named", QString(), BoxShows::DefaultAvatar},
        {"a missing file", path("missing.jpg"), BoxShows::DefaultAvatar},
        {"an existing file's name after a space (taken untrimmed)", u' ' + path("notes.txt"),
         BoxShows::DefaultAvatar},
        {"a folder", folder_, BoxShows::TemplateFrame},
        {"a text file", path("notes.txt"), BoxShows::TemplateFrame},
        {"a mask matching JPEG files", path("photos/*.jpg"), BoxShows::TemplateFrame},
        {"a mask with ? matching a JPEG file", path("photos/?.jpg"), BoxShows::TemplateFrame},
        {"a mask matching nothing", path("photos/*.gif"), BoxShows::DefaultAvatar},
    };
    for (const AvatarCase& c : cases) {
        SCOPED_TRACE(c.what);
        window_->setAvatar(c.avatar);
        const QImage& shown = window_->card();
        const QImage& expected = c.shows == BoxShows::DefaultAvatar ? withDefault : background;
        EXPECT_EQ(differingPixels(shown, expected, avatarBox), 0);
        // Outside the box every case must equal the default card, so the avatar path changes
        // nothing else on the card.
        EXPECT_EQ(differingPixelsOutside(shown, withDefault, {avatarBox}), 0);
    }
}

TEST_F(AvatarTest, EachKeystrokeInThePathDecidesAfresh) {
    const QImage withDefault = defaultAvatarCard();
    const QImage background = templateImage(1);
    window_->setAvatar(QString());
    QLineEdit* edit = window_->editBox(ui::names::avatarBox).lineEdit();
    ASSERT_NE(edit, nullptr);

    struct Step {
        QString typed;  // what the box holds after these keys
        BoxShows shows;
    };
    const QString photos = folder_ + QStringLiteral("/photos");
    // "pho" names nothing (default), "photos" is a folder (frame), "photos/a" is missing
    // (default); adding ".jpg" then names the blue JPEG made in SetUp.
    const Step steps[] = {
        {folder_ + QStringLiteral("/pho"), BoxShows::DefaultAvatar},
        {photos, BoxShows::TemplateFrame},
        {photos + QStringLiteral("/a"), BoxShows::DefaultAvatar},
    };
    QString typedSoFar;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed.toStdString());
        // Each step extends the one before, so only the new tail is typed; from ".../pho" to
        // ".../photos" the keys are "tos".
        QTest::keyClicks(edit, step.typed.mid(typedSoFar.size()));
        typedSoFar = step.typed;
        ASSERT_EQ(window_->editBox(ui::names::avatarBox).content(), step.typed);
        const QImage& expected = step.shows == BoxShows::DefaultAvatar ? withDefault : background;
        EXPECT_EQ(differingPixels(window_->card(), expected, avatarBox), 0);
    }
    QTest::keyClicks(edit, QStringLiteral(".jpg"));
    // A tolerance of 8 allows for JPEG's lossy colours.
    EXPECT_TRUE(allNear(window_->card(), avatarBox, qRgb(20, 120, 220), 8));
}

// The avatar file is read at every redraw: a photo replaced on disk (same name, same size)
// shows at the next keystroke in any box, and an unchanged one keeps showing.
TEST_F(AvatarTest, PhotoChangedOnDiskShowsAtTheNextKeystroke) {
    const QString photo = path("photo.jpg");
    // Both versions share name and size, so only a fresh read of the contents can show the change.
    ASSERT_TRUE(solidImage(1600, 1200, qRgb(200, 30, 60)).save(photo, "JPEG"));
    window_->setAvatar(photo);
    QLineEdit* nickname = window_->editBox(ui::names::rowBoxes[0]).lineEdit();
    ASSERT_NE(nickname, nullptr);

    // A keystroke in the nickname box redraws the card, and so rereads the avatar.
    QTest::keyClicks(nickname, QStringLiteral("a"));
    EXPECT_TRUE(allNear(window_->card(), avatarBox, qRgb(200, 30, 60), 8));
    ASSERT_TRUE(solidImage(1600, 1200, qRgb(20, 120, 220)).save(photo, "JPEG"));
    QTest::keyClicks(nickname, QStringLiteral("b"));
    EXPECT_TRUE(allNear(window_->card(), avatarBox, qRgb(20, 120, 220), 8));
    // The file did not change, so the blue must stay.
    QTest::keyClicks(nickname, QStringLiteral("c"));
    EXPECT_TRUE(allNear(window_->card(), avatarBox, qRgb(20, 120, 220), 8));
}

struct StretchCase {
    int width;
    int height;
    const char* format;
};

TEST_F(AvatarTest, AnyPictureFillsExactlyTheBox) {
    // Very tall, very wide, one pixel, square and odd sizes, so the picture is scaled both up and
    // down and on each axis by a different factor.
    const StretchCase cases[] = {
        {10, 300, "BMP"},  {500, 20, "BMP"}, {1, 1, "BMP"},      {90, 90, "BMP"},
        {300, 140, "BMP"}, {7, 3, "JPEG"},   {640, 480, "JPEG"},
    };
    const QImage background = templateImage(1);
    const QRgb colour = qRgb(200, 30, 60);
    // The pixels just outside the box, all round.
    const QRect around[] = {QRect(11, 31, 92, 1), QRect(11, 122, 92, 1), QRect(11, 31, 1, 92),
                            QRect(102, 31, 1, 92)};
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.format);
        // Each case overwrites the same "avatar.bmp" or "avatar.jpeg", and setAvatar then reads
        // the new contents.
        const QString file = path("avatar") + u'.' + QString::fromLatin1(c.format).toLower();
        ASSERT_TRUE(solidImage(c.width, c.height, colour).save(file, c.format));
        window_->setAvatar(file);
        const QImage& shown = window_->card();
        // BMP keeps the colour exactly, so 2 leaves room only for smoothing; JPEG needs 8.
        const int tolerance = QByteArray(c.format) == "JPEG" ? 8 : 2;
        EXPECT_TRUE(allNear(shown, avatarBox, colour, tolerance));
        for (const QRect& edge : around) {
            EXPECT_EQ(differingPixels(shown, background, edge), 0);
        }
    }
}

TEST_F(AvatarTest, PictureIsStretchedTheRightWayUp) {
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    // 180 x 60 quarters stretched into the 90 x 90 box become 45 x 45 each. Red must come out top
    // left: BMP stores its rows bottom-up, so a reader that ignored this would show the picture
    // flipped.
    ASSERT_TRUE(quarteredImage(180, 60, colours).save(path("quarters.bmp"), "BMP"));
    window_->setAvatar(path("quarters.bmp"));
    const QImage& shown = window_->card();
    // Away from the middle lines, where smoothing mixes the quarters.
    EXPECT_TRUE(allNear(shown, QRect(12, 32, 40, 40), colours[0], 2));
    EXPECT_TRUE(allNear(shown, QRect(62, 32, 40, 40), colours[1], 2));
    EXPECT_TRUE(allNear(shown, QRect(12, 82, 40, 40), colours[2], 2));
    EXPECT_TRUE(allNear(shown, QRect(62, 82, 40, 40), colours[3], 2));
}

TEST_F(AvatarTest, IconShowsTheTemplateThroughItsTransparentPart) {
    const QImage background = templateImage(1);
    // The icon's transparent half must let the template through, not paint over it.
    window_->setAvatar(path("face.ico"));
    const QImage& shown = window_->card();
    // The left half of the icon is transparent, its right half green.
    EXPECT_EQ(differingPixels(shown, background, QRect(12, 32, 40, 90)), 0);
    EXPECT_TRUE(allNear(shown, QRect(62, 32, 40, 90), qRgb(0, 160, 0), 2));
}

}  // namespace
