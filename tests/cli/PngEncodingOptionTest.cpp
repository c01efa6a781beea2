// --png fast|small: render and batch keep the window's small encoding unless told; both
// encodings hold the card's pixels, and the fast file is the larger.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "tests/support/CliProcess.h"

namespace {

// Renders the sample card as PNG to standard output, with extra arguments appended, and returns
// the bytes.
QByteArray renderPng(const QStringList& extra) {
    const auto run = testsupport::runProgram(
        QStringLiteral(NAMECARD_CLI),
        QStringList{QStringLiteral("render"), QStringLiteral("--sample"), QStringLiteral("-o"),
                    QStringLiteral("-"), QStringLiteral("--format"), QStringLiteral("png")} +
            extra);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return run.out;
}

QImage pixelsOf(const QByteArray& png) {
    // Converting to RGB32 compares pixels only, whatever colour type each encoder chose.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

TEST(PngEncodingOption, BothEncodingsHoldTheSamePixels) {
    const QByteArray small = renderPng({});
    const QByteArray fast = renderPng({QStringLiteral("--png"), QStringLiteral("fast")});
    // Giving --png small must change nothing: the same bytes as the default.
    EXPECT_EQ(renderPng({QStringLiteral("--png"), QStringLiteral("small")}), small);
    ASSERT_FALSE(pixelsOf(small).isNull());
    EXPECT_TRUE(pixelsOf(fast) == pixelsOf(small));
    // Both encodings decode to equal pixels, and the fast file must be strictly larger.
    EXPECT_GT(fast.size(), small.size());
}

TEST(PngEncodingOption, BatchEncodesFastWhenTold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The table's only row names a relative PNG output, so the batch writes fast.png in the test
    // folder.
    table.write("nickname,output\n小明,fast.png\n");
    table.close();
    const auto batch = [&](const QStringList& extra) {
        return testsupport::runProgram(
            QStringLiteral(NAMECARD_CLI),
            QStringList{QStringLiteral("batch"), table.fileName()} + extra, dir.path());
    };
    ASSERT_EQ(batch({QStringLiteral("--png"), QStringLiteral("fast")}).exitCode, 0);
    QFile card(dir.filePath(QStringLiteral("fast.png")));
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    const auto run = testsupport::runProgram(
        QStringLiteral(NAMECARD_CLI),
        {QStringLiteral("render"), QStringLiteral("--nickname"), QStringLiteral("小明"),
         QStringLiteral("--png"), QStringLiteral("fast"), QStringLiteral("-o"), QStringLiteral("-"),
         QStringLiteral("--format"), QStringLiteral("png")});
    // The batch's card must be byte for byte what render writes for the same nickname with --png
    // fast.
    EXPECT_EQ(card.readAll(), run.out);
    // An unknown --png value is refused with exit code 2.
    EXPECT_EQ(batch({QStringLiteral("--png"), QStringLiteral("slow")}).exitCode, 2);
}

}  // namespace
