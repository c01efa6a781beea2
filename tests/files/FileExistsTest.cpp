// The entry test behind the avatar: exact names, folders, wildcards in the last component.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "files/FileExists.h"

namespace {

// A folder with two JPEG names, a sub-folder, a FIFO, a dangling link, a name with brackets and
// one in GBK (which is no UTF-8), as a file from an older system would have.
class FileExistsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* name : {"face.jpg", "card.jpg", "UPPER.GIF", "a[1].gif", ".hidden"}) {
            QFile file(root_.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("pictures/empty")));
        ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
        const int gbk = ::open(path(gbkName).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(gbk, 0);
        ::close(gbk);
    }
    // A name Qt could not give back to remove it.
    void TearDown() override { ::unlink(path(gbkName).c_str()); }

    // "头像.bmp" in GBK. Read as UTF-8, its first two bytes happen to form one character and the
    // other two are no UTF-8, one character each: three characters before the dot.
    static constexpr const char* gbkName = "\xcd\xb7\xcf\xf1.bmp";

    // As the file system takes it.
    std::string path(const char* name) const {
        return QFile::encodeName(root_.path()).toStdString() + '/' + name;
    }

    QTemporaryDir root_;
};

struct ExistsCase {
    const char* name;  // below the test folder
    bool expected;
};

TEST_F(FileExistsTest, MatchesEntriesOfTheFolder) {
    const ExistsCase cases[] = {
        {"face.jpg", true},
        {"pictures", true},   // a folder counts
        {"pictures/", true},  // named with its closing slash
        {"pipe", true},       // so does a FIFO
        {"dangling", true},   // the link is an entry, whatever it points to
        {"missing.jpg", false},
        {"face.jpg/x", false},  // a file is no folder
        {"*.jpg", true},        // the avatar edge case: a mask over JPEG names
        {"*.png", false},
        {"*.gif", true},  // a[1].gif
        {"*.GIF", true},
        {"*.JPG", false},  // case counts
        {"?ace.jpg", true},
        {"??ace.jpg", false},  // "?" is exactly one character
        {"face.j?g", true},
        {"face.jpg?", false},
        {"f*e*.jpg", true},
        {"*", true},
        {"a[1].gif", true},           // no wildcard: the plain name
        {"a[1]*", true},              // "[" stands for itself beside a wildcard
        {"a[0-9]*", false},           // it is no set of characters
        {"*hidden", true},            // names with a leading dot count as well
        {"pictures/empty/*", false},  // "." and ".." are no entries of the folder
        {"pictures/*", true},
        {"pic*/empty", false},  // wildcards only in the last component
        {"pic*/*", false},
        {"missing/*.jpg", false},
        {"???.bmp", true},  // the GBK name
        {"????.bmp", false},
        {"?\xcf*", true},  // a byte that is no UTF-8 matches itself
        {"?\xf1*", false},
    };
    for (const ExistsCase& c : cases) {
        EXPECT_EQ(files::fileExists(path(c.name)), c.expected) << c.name;
    }
}

TEST_F(FileExistsTest, EmptyTextMatchesNothing) {
    EXPECT_FALSE(files::fileExists(std::string()));
}

TEST_F(FileExistsTest, TextWithNulMatchesNothing) {
    EXPECT_FALSE(files::fileExists(path("face.jpg") + std::string("\0x", 2)));
}

TEST_F(FileExistsTest, RelativePathsStartAtTheCurrentDirectory) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root_.path()));
    const bool plain = files::fileExists("face.jpg");
    const bool mask = files::fileExists("*.jpg");
    const bool below = files::fileExists("pictures/*");
    const bool missing = files::fileExists("*.png");
    QDir::setCurrent(before);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(mask);
    EXPECT_TRUE(below);
    EXPECT_FALSE(missing);
}

TEST_F(FileExistsTest, RootFolderMask) {
    EXPECT_TRUE(files::fileExists("/*"));
    EXPECT_TRUE(files::fileExists("/"));
}

struct WildcardCase {
    const char* mask;
    const char* name;
    bool expected;
};

TEST(WildcardTest, MatchesWholeNames) {
    const WildcardCase cases[] = {
        {"*", "anything", true},
        {"*.bmp", "card.bmp", true},
        {"*.bmp", "card.bmp.txt", false},
        {"*.bmp", ".bmp", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"a*bc", "abcbc", true},  // the star must give back what it took
        {"**x", "x", true},
        {"?", "中", true},  // one character, not one byte
        {"??", "中", false},
        {"?", "😀", true},  // outside the BMP: still one character
        {"头像*.jpg", "头像1.jpg", true},
        {"a?c", "ac", false},
        {"abc", "ABC", false},
        // Bytes that are no UTF-8 count one character each, and match only themselves.
        {"?", "\xff", true},
        {"??", "\xff\xfe", true},
        {"?", "\xe4\xb8", false},  // a sequence cut short: two bytes, two characters
        {"??", "\xe4\xb8", true},
        {"?", "\xc0\xaf", false},            // an overlong "/"
        {"???", "\xed\xa0\x80", true},       // half of a surrogate pair
        {"????", "\xf4\x90\x80\x80", true},  // past the last code point
        {"?\xb8", "\xe4\xb8", true},
        {"\xe4*", "\xe4\xb8\xad", false},  // "中" as a whole is not its first byte
        {"a\xff*", "a\xff.jpg", true},
        {"a\xfe*", "a\xff.jpg", false},
        {"*.jpg", "\xcd\xb7.jpg", true},
    };
    for (const WildcardCase& c : cases) {
        EXPECT_EQ(files::matchesWildcard(c.mask, c.name), c.expected) << c.mask << " / " << c.name;
    }
}

}  // namespace
