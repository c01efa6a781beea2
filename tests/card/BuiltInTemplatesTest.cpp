// The built-in template records: four deep copies sharing geometry and colour, whose boxes
// fit the card their own picture makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets/Assets.h"
#include "card/RowCount.h"
#include "card/Templates.h"
#include "pictures/decoders/LoadPicture.h"

namespace {

// The card is the template's picture: 300 x 140, as the forum's signature takes it.
constexpr int cardWidth = 300;
constexpr int cardHeight = 140;

// std::equal with four iterators also compares the lengths, so one list being a prefix of the
// other does not pass.
bool sameBytes(const std::vector<std::uint8_t>& held, assets::Bytes built) {
    return std::equal(held.begin(), held.end(), built.begin(), built.end());
}

// Each test gets a freshly filled list, so no test sees another's edits.
card::TemplateList builtInTemplates() {
    card::TemplateList list;
    card::fillBuiltInTemplates(list);
    return list;
}

TEST(FillBuiltInTemplates, FourRecordsEachHoldingItsOwnPicture) {
    const card::TemplateList list = builtInTemplates();
    ASSERT_EQ(list.size(), 4u);
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        // Record number - 1 holds picture number: templates are counted from 1, the list from 0.
        EXPECT_TRUE(sameBytes(list[static_cast<size_t>(number - 1)].image,
                              assets::templatePicture(number)));
    }
}

// Only the picture may differ between records, so each field is checked against record 0.
TEST(FillBuiltInTemplates, EveryRecordHasTheFirstOnesGeometryAndColour) {
    const card::TemplateList list = builtInTemplates();
    ASSERT_EQ(list.size(), 4u);
    const card::CardTemplate& first = list[0];
    for (const card::CardTemplate& t : list) {
        EXPECT_EQ(t.avatarLeft, first.avatarLeft);
        EXPECT_EQ(t.avatarTop, first.avatarTop);
        EXPECT_EQ(t.avatarWidth, first.avatarWidth);
        EXPECT_EQ(t.avatarHeight, first.avatarHeight);
        EXPECT_EQ(t.textColor, first.textColor);
        EXPECT_EQ(t.textLeft, first.textLeft);
        EXPECT_EQ(t.textTop, first.textTop);
    }
}

TEST(FillBuiltInTemplates, EachPictureDecodesToTheWholeCard) {
    const card::TemplateList list = builtInTemplates();
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto picture = pictures::loadPictureBytes(list[i].image);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, cardWidth);
        EXPECT_EQ(picture->height, cardHeight);
    }
}

TEST(FillBuiltInTemplates, TheAvatarIsASquareInsideTheCardLeftOfTheText) {
    for (const card::CardTemplate& t : builtInTemplates()) {
        EXPECT_GT(t.avatarWidth, 0);
        EXPECT_EQ(t.avatarWidth, t.avatarHeight);
        EXPECT_GE(t.avatarLeft, 0);
        EXPECT_GE(t.avatarTop, 0);
        EXPECT_LE(t.avatarLeft + t.avatarWidth, cardWidth);
        EXPECT_LE(t.avatarTop + t.avatarHeight, cardHeight);
        // The text column starts past the avatar's right edge, level with its top.
        EXPECT_GE(t.textLeft, t.avatarLeft + t.avatarWidth);
        EXPECT_EQ(t.textTop, t.avatarTop);
    }
}

TEST(FillBuiltInTemplates, AllFiveRowsFitBelowTheTextTop) {
    // Each row takes a 20-pixel band; the fifth must end on the card.
    constexpr int rowBand = 20;
    for (const card::CardTemplate& t : builtInTemplates()) {
        EXPECT_GE(t.textTop, 0);
        EXPECT_LT(t.textLeft, cardWidth);
        // The last row must end on the card: for example, a textTop of 32 plus five 20-pixel bands
        // ends at 32 + 100 = 132, within the 140-pixel height.
        EXPECT_LE(t.textTop + card::rowCount * rowBand, cardHeight);
    }
}

// WCAG relative luminance of an 8-bit sRGB colour.
double luminance(int red, int green, int blue) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // sRGB linearisation: channels at or below 0.03928 of full scale are scaled linearly, and
        // brighter ones follow the 2.4 power curve, so 0 maps to 0 and 255 maps to 1.0.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

TEST(FillBuiltInTemplates, TheTextColourStandsOutFromThePictureUnderTheText) {
    for (const card::CardTemplate& t : builtInTemplates()) {
        const auto picture = pictures::loadPictureBytes(t.image);
        ASSERT_TRUE(picture.has_value());
        double sum = 0;
        int count = 0;
        // Averages the luminance over the rectangle from (textLeft, textTop) to the picture's
        // bottom-right corner, indexing the row-major pixels as y * width + x.
        for (int y = t.textTop; y < picture->height; ++y) {
            for (int x = t.textLeft; x < picture->width; ++x) {
                const std::uint32_t argb =
                    picture->pixels[static_cast<size_t>(y * picture->width + x)];
                // Pixels are read as 0xAARRGGBB: red sits in bits 16-23 and blue in the low byte,
                // and alpha is ignored.
                sum += luminance((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
                ++count;
            }
        }
        // An empty text area would divide by zero just below.
        ASSERT_GT(count, 0);
        const double under = sum / count;
        // textColor is 0x00BBGGRR.
        const double text =
            luminance(t.textColor & 0xFF, (t.textColor >> 8) & 0xFF, (t.textColor >> 16) & 0xFF);
        // WCAG contrast ratio, which ranges from 1 to 21. For example, white text (luminance 1.0)
        // over an average of 0.2 gives 1.05 / 0.25 = 4.2, which passes the 3.0 floor.
        const double ratio = (std::max(text, under) + 0.05) / (std::min(text, under) + 0.05);
        EXPECT_GE(ratio, 3.0) << "text luminance " << text << ", picture " << under;
    }
}

TEST(FillBuiltInTemplates, EmptiesTheListFirst) {
    // Starts from seven stale records, one holding junk bytes. Two fills must still leave exactly
    // four records with the right first picture, so filling replaces the list rather than
    // appending to it.
    card::TemplateList list(7);
    list[0].image = {1, 2, 3};
    card::fillBuiltInTemplates(list);
    card::fillBuiltInTemplates(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(sameBytes(list[0].image, assets::templatePicture(1)));
}

}  // namespace
