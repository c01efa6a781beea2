// How the labels paint: the header gradient row by row, the highlighted caption column.
#include <vector>

#include "paint/Colors.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/design/ControlNames.h"

namespace {

// The header gradient runs white (255), light grey (236), white over n = 3 colours: with
// s = H / 2 rows per band, row y of band k = y / s has 255 - 19 (y mod s) / s in the first band
// and 236 + 19 (y mod s) / s in the second, each cut toward zero; a row past the last band
// (k = 2) is white. Worked out by hand for the two headers' heights:
// 18 rows (s = 9): 255 - 19 * 1 / 9 = 252.9 gives 253, 236 + 19 * 8 / 9 = 252.9 gives 252.
// 31 rows (s = 15): 255 - 19 * 4 / 15 = 249.9 gives 250; row 30 is past the last band.
TEST_F(MainWindowTest, HeaderLabelsPaintTheGradient) {
    struct Header {
        QString name;
        std::vector<int> rows;  // the grey of each pixel row, top first
    };
    const Header headers[] = {
        {ui::names::settingsHeader,
         {255, 253, 251, 249, 247, 245, 243, 241, 239, 236, 238, 240, 242, 244, 246, 248, 250,
          252}},
        {ui::names::aboutHeader,
         {255, 254, 253, 252, 250, 249, 248, 247, 245, 244, 243, 242, 240, 239, 238, 236,
          237, 238, 239, 241, 242, 243, 244, 246, 247, 248, 249, 251, 252, 253, 255}},
    };
    for (const Header& header : headers) {
        const QImage pixels = widget(header.name)->grab().toImage();
        ASSERT_EQ(pixels.height(), static_cast<int>(header.rows.size()));
        for (int y = 0; y < pixels.height(); ++y) {
            const int grey = header.rows[y];
            // The left edge: no text reaches it.
            EXPECT_EQ(pixels.pixelColor(0, y), QColor(grey, grey, grey))
                << header.name.toStdString() << " row " << y;
        }
    }
}

TEST_F(MainWindowTest, CaptionColumnIsHighlightedInWhite) {
    const QImage pixels = widget(ui::names::captionColumn)->grab().toImage();
    ASSERT_NE(paint::buttonFaceColor(), QColor(Qt::white));
    // Olive text (red 128, green 128, blue 0) with a white copy one pixel right and down:
    // the white shows where the copy is not covered, along the lower right of each stroke.
    int olive = 0;
    int whiteBelowRightOfOlive = 0;
    for (int y = 0; y + 1 < pixels.height(); ++y) {
        for (int x = 0; x + 1 < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            if (c.blue() < 60 && c.red() > 90 && c.red() < 170 && c.green() > 90 &&
                c.green() < 170) {
                ++olive;
                whiteBelowRightOfOlive += pixels.pixelColor(x + 1, y + 1) == QColor(Qt::white);
            }
        }
    }
    EXPECT_GT(olive, 100);
    EXPECT_GT(whiteBelowRightOfOlive, 20);
}

}  // namespace
