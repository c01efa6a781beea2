// The types a page's upload field accepts, as the file dialog's types: what each kind of entry
// of the accept attribute lists, and that all files stay one choice away.
#include <gtest/gtest.h>
#include <QDir>
#include <vector>

#include "toolkit/web/UploadTypes.h"

namespace {

// As Qt's file dialog matches names: whatever their letter case.
bool lists(const toolkit::FileFilter& filter, const char* name) {
    return QDir::match(filter.pattern.split(u';'), QString::fromUtf8(name));
}

TEST(UploadTypesTest, AFieldThatNamesNoKnownTypeShowsEveryFile) {
    EXPECT_TRUE(toolkit::uploadFilters({}).isEmpty());
    EXPECT_TRUE(toolkit::uploadFilters({QStringLiteral("application/x-no-such-type")}).isEmpty());
}

TEST(UploadTypesTest, TheAcceptedFilesFirstThenAllFiles) {
    struct Case {
        QStringList accepted;
        std::vector<const char*> listed;
        std::vector<const char*> left;
    };
    const Case cases[] = {
        {{QStringLiteral(".png")}, {"card.png", "CARD.PNG"}, {"card.bmp", "png", "card.png.txt"}},
        {{QStringLiteral("image/jpeg")}, {"photo.jpg", "photo.jpeg", "IMG_0001.JPG"}, {"a.png"}},
        {{QStringLiteral("image/*")},
         {"a.png", "b.gif", "c.jpg", "d.bmp", "E.PNG"},
         {"notes.txt", "song.mp3"}},
        {{QStringLiteral(" .TXT "), QStringLiteral("image/gif")},
         {"notes.txt", "a.gif"},
         {"a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted.join(u',').toStdString());
        const QList<toolkit::FileFilter> filters = toolkit::uploadFilters(c.accepted);
        ASSERT_EQ(filters.size(), 2);
        EXPECT_EQ(filters[0].description, QStringLiteral("网页接受的文件"));
        for (const char* name : c.listed) {
            EXPECT_TRUE(lists(filters[0], name)) << name;
        }
        for (const char* name : c.left) {
            EXPECT_FALSE(lists(filters[0], name)) << name;
        }
        EXPECT_EQ(filters[1],
                  (toolkit::FileFilter{QStringLiteral("所有文件"), QStringLiteral("*")}));
    }
}

}  // namespace
