// namecard-cli render: a card that cannot be written says why, in the same words the window's
// box uses.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct FailureCase {
    const char* name;
    const char* output;  // in the test's folder
    const char* reason;
};

class CliFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Each case points the output at a path in a fresh temporary folder, and expects the message
// "cannot write <that path>: <reason>" on standard error together with exit code 1.
TEST_P(CliFailureTest, SaysWhyItCannotWrite) {
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder named taken.bmp exists before the run, so FolderOfThatName aims the output at a
    // directory; the "missing" parent of MissingFolder is never made.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.bmp")));
    const QString output = dir.filePath(QString::fromUtf8(c.output));

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(NAMECARD_CLI),
              {QStringLiteral("render"), QStringLiteral("-o"), output});
    // A run that hangs fails after 60 seconds instead of blocking the suite.
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_TRUE(errors.contains(
        QStringLiteral("cannot write %1: %2").arg(output, QString::fromUtf8(c.reason))))
        << errors.toStdString();
    // Afterwards taken.bmp must be the folder's only entry: no card, no "missing" folder, and no
    // hidden file left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("taken.bmp")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(FailureCase{"MissingFolder", "missing/card.bmp", "文件夹不存在"},
                      FailureCase{"FolderOfThatName", "taken.bmp", "这是一个文件夹"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
