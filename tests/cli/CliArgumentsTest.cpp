// namecard-cli's command line as its users meet it: the help and version forms, every usage
// error, the avatar errors, the output format by extension, standard output. The tables run
// in this process; a few runs of the real program check what only a process shows: its exit
// status, its streams, and that it needs no display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/support/CliInProcess.h"
#include "tests/support/CliProcess.h"

namespace {

using testsupport::CliRun;

// Runs the command line inside this process, with folder as its working folder when one is given.
CliRun cli(const QStringList& arguments, const QString& folder = QString()) {
    return testsupport::runCliInProcess(arguments, folder);
}

// Starts the built program at NAMECARD_CLI as its own process.
CliRun realProcess(const QStringList& arguments, const QString& folder = QString()) {
    return testsupport::runProgram(QStringLiteral(NAMECARD_CLI), arguments, folder);
}

// Splits on single spaces and drops empty parts, so an empty text gives no arguments at all, as
// the no-command case and the top-level help case need.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test works in a fresh temporary folder; filesMade lists its files only, not its folders.
class CliTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList filesMade() const { return QDir(dir_.path()).entryList(QDir::Files); }

    QTemporaryDir dir_;
};

struct HelpCase {
    const char* arguments;
    const char* firstLine;  // what standard output starts with
};

TEST(CliHelp, EachHelpAndVersionFormPrintsToStandardOutputAndExitsWithZero) {
    // Help wins wherever it stands, even after other options, and goes to standard output;
    // --list-templates prints each template's number, two spaces and its name, one per line.
    const HelpCase cases[] = {
        {"--help", "Usage: namecard-cli [options] COMMAND"},
        {"-h", "Usage: namecard-cli [options] COMMAND"},
        {"help", "Usage: namecard-cli [options] COMMAND"},
        {"--version", "namecard-cli " NAMECARD_VERSION "\n"},
        {"-v", "namecard-cli " NAMECARD_VERSION "\n"},
        {"help render", "Usage: namecard-cli render [options]"},
        {"render --help", "Usage: namecard-cli render [options]"},
        {"render -h", "Usage: namecard-cli render [options]"},
        {"render --nickname x --help", "Usage: namecard-cli render [options]"},
        {"help batch", "Usage: namecard-cli batch [options] TABLE.csv"},
        {"batch --help", "Usage: namecard-cli batch [options] TABLE.csv"},
        {"help decode", "Usage: namecard-cli decode [options] INPUT OUTPUT"},
        {"decode -h", "Usage: namecard-cli decode [options] INPUT OUTPUT"},
        {"render --list-templates", "1  名片模版1\n2  名片模版2\n3  名片模版3\n4  名片模版4\n"},
        {"batch --list-templates", "1  名片模版1\n2  名片模版2\n3  名片模版3\n4  名片模版4\n"},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun run = cli(words(c.arguments));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(c.firstLine)) << run.out.toStdString();
        EXPECT_EQ(run.errors.toStdString(), "");
    }
}

// Checks that each option has a described line in its command's help; the empty command stands for
// the top-level help.
TEST(CliHelp, EveryOptionIsDescribed) {
    const struct {
        const char* command;
        const char* options;
    } cases[] = {
        {"render",
         "--template --nickname --forum --title --qq --signature --sample --avatar "
         "--avatar-optional --output --format --list-templates --help"},
        {"batch", "--out-dir --jobs --format --avatar-optional --list-templates --help"},
        {"decode", "--help"},
        {"", "--help --version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString help =
            QString::fromUtf8(cli(words(c.command) << QStringLiteral("--help")).out);
        for (const QString& option : words(c.options)) {
            // The option's line, then words that describe it on the same line.
            const qsizetype at =
                help.indexOf(QRegularExpression(QStringLiteral("\\n  (-\\w, )?%1( <\\w+>)?  +\\w")
                                                    .arg(QRegularExpression::escape(option))));
            EXPECT_GE(at, 0) << option.toStdString() << " in\n" << help.toStdString();
        }
    }
    // batch's help names the table's columns in this order.
    EXPECT_TRUE(cli(words("batch --help")).out.contains("nickname, forum, title, qq, signature"));
}

struct UsageCase {
    const char* arguments;  // OUT stands for a file in the test's folder
    const char* message;    // what standard error says first
};

TEST_F(CliTest, UsageErrorsExitWithTwoSayWhyAndWriteNothing) {
    // A missing output, unknown or valueless options, a template outside 1 to 4, an output name
    // without .bmp or .png (OUT.png.txt too, where only the last extension counts), standard
    // output without --format or with one that disagrees, and --jobs outside 1 to 256 are all
    // usage errors.
    const UsageCase cases[] = {
        {"", "namecard-cli: no command given"},
        {"paint", "namecard-cli: no command \"paint\""},
        {"--colour red", "namecard-cli: Unknown option 'colour'."},
        {"help paint", "namecard-cli: help: no command \"paint\""},
        {"render", "namecard-cli render: no output given"},
        {"render --template 2", "namecard-cli render: no output given"},
        {"render --colour red -o OUT.bmp", "namecard-cli render: Unknown option 'colour'."},
        {"render -o OUT.bmp extra", "namecard-cli render: unexpected argument \"extra\""},
        {"render -o", "namecard-cli render: Missing value after '-o'."},
        {"render -o OUT.bmp --nickname", "namecard-cli render: Missing value after '--nickname'."},
        {"render --template 0 -o OUT.bmp",
         "namecard-cli render: the template must be a number from 1 to 4, not \"0\""},
        {"render --template 5 -o OUT.bmp",
         "namecard-cli render: the template must be a number from 1 to 4, not \"5\""},
        {"render -t one -o OUT.bmp",
         "namecard-cli render: the template must be a number from 1 to 4, not \"one\""},
        {"render -o OUT.jpg", "namecard-cli render: the output name must end in .bmp or .png"},
        {"render -o OUT", "namecard-cli render: the output name must end in .bmp or .png"},
        {"render -o -", "namecard-cli render: -o - (standard output) needs --format"},
        {"render -o - --format gif", "namecard-cli render: --format must be bmp or png"},
        {"render -o OUT.bmp --format png",
         "namecard-cli render: --format png does not match the output name"},
        {"decode", "namecard-cli decode: needs INPUT and OUTPUT"},
        {"decode IN.gif", "namecard-cli decode: needs INPUT and OUTPUT"},
        {"decode IN.gif OUT.png OUT.bmp", "namecard-cli decode: unexpected argument"},
        {"decode IN.gif OUT.gif", "namecard-cli decode: the output name must end in .bmp or .png"},
        {"decode IN.gif OUT", "namecard-cli decode: the output name must end in .bmp or .png"},
        {"decode IN.gif OUT.png.txt",
         "namecard-cli decode: the output name must end in .bmp or .png"},
        {"decode --bogus IN.gif OUT.png", "namecard-cli decode: Unknown option 'bogus'."},
        {"batch", "namecard-cli batch: no table given"},
        {"batch a.csv b.csv", "namecard-cli batch: unexpected argument \"b.csv\""},
        {"batch IN.csv --jobs 0", "namecard-cli batch: --jobs must be a number from 1 to 256"},
        {"batch IN.csv -j two", "namecard-cli batch: --jobs must be a number from 1 to 256"},
        {"batch IN.csv --format jpg", "namecard-cli batch: --format must be bmp or png"},
    };
    ASSERT_TRUE(QFile::copy(QStringLiteral(NAMECARD_PICTURE_FIXTURES "/animated.gif"),
                            path(QStringLiteral("IN.gif"))));
    // Opening for writing creates an empty IN.csv, so the batch cases name a table that exists.
    ASSERT_TRUE(QFile(path(QStringLiteral("IN.csv"))).open(QIODevice::WriteOnly));
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        QStringList arguments = words(c.arguments);
        for (QString& argument : arguments) {
            // Plain substring replacements: OUT becomes the folder's out, so OUT.bmp is a file
            // there, and IN. becomes the path of the inputs made above.
            argument.replace(QStringLiteral("OUT"), path(QStringLiteral("out")));
            argument.replace(QStringLiteral("IN."), path(QStringLiteral("IN.")));
        }
        const CliRun run = cli(arguments, dir_.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.startsWith(c.message)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("--help' for more information."))
            << run.errors.toStdString();
        EXPECT_EQ(run.out.toStdString(), "");
    }
    // Only the two inputs remain, so no case left an output behind.
    EXPECT_EQ(filesMade(), QStringList({QStringLiteral("IN.csv"), QStringLiteral("IN.gif")}));
}

struct AvatarCase {
    const char* what;
    const char* avatar;  // a file name in the test's folder
    const char* reason;  // the decoder's name for why it gave no picture
};

TEST_F(CliTest, AnAvatarThatGivesNoPictureFailsWithTheDecodersReasonUnlessOptional) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    // Opening for writing creates the zero-byte empty.jpg.
    ASSERT_TRUE(QFile(path(QStringLiteral("empty.jpg"))).open(QIODevice::WriteOnly));
    QFile text(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all\n");
    text.close();
    ASSERT_TRUE(QFile::copy(QStringLiteral(NAMECARD_PICTURE_FIXTURES "/arithmetic.jpg"),
                            path(QStringLiteral("arithmetic.jpg"))));
    // Each way an avatar can fail, with the reason the decoder reports in parentheses after the
    // path.
    const AvatarCase cases[] = {
        {"a missing file", "missing.jpg", "(CannotOpen)"},
        {"a folder", "folder", "(NotRegularFile)"},
        {"an empty file", "empty.jpg", "(EmptySource)"},
        {"a text file", "notes.txt", "(UnknownKind)"},
        {"an arithmetic-coded JPEG", "arithmetic.jpg", "(Unsupported)"},
    };
    for (const AvatarCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString avatar = path(QString::fromUtf8(c.avatar));
        const QString out = path(QStringLiteral("card.bmp"));
        const CliRun failed = cli({QStringLiteral("render"), QStringLiteral("--avatar"), avatar,
                                   QStringLiteral("-o"), out});
        // Exit status 1, not the 2 of a usage error: the command line itself was valid.
        EXPECT_EQ(failed.exitCode, 1);
        const QString expected =
            QStringLiteral("namecard-cli render: avatar %1 gives no picture: ").arg(avatar);
        EXPECT_TRUE(failed.errors.startsWith(expected.toUtf8())) << failed.errors.toStdString();
        EXPECT_TRUE(failed.errors.contains(c.reason)) << failed.errors.toStdString();
        EXPECT_FALSE(QFile::exists(out));

        // --avatar-optional turns the same failure into a written card: exit 0, an empty standard
        // error and a file of 126054 bytes, the size of the sample BMP below.
        const CliRun optional =
            cli({QStringLiteral("render"), QStringLiteral("--avatar"), avatar,
                 QStringLiteral("--avatar-optional"), QStringLiteral("-o"), out});
        EXPECT_EQ(optional.exitCode, 0) << optional.errors.toStdString();
        EXPECT_EQ(optional.errors.toStdString(), "");
        EXPECT_EQ(readFile(out).size(), 126054);
        // Removed so that the next case's failing run can show it writes nothing.
        QFile::remove(out);
    }
}

struct FormatCase {
    const char* output;  // a file name in the test's folder, or "-"
    const char* format;  // --format's value, "" for none
    const char* magic;   // how the bytes start
};

TEST_F(CliTest, TheOutputFormatFollowsTheExtensionOrFormatForStandardOutput) {
    // Template 3's sample card, written once as a BMP file, is the reference every case is
    // compared with.
    const QStringList sample = {QStringLiteral("render"), QStringLiteral("--sample"),
                                QStringLiteral("--template"), QStringLiteral("3")};
    const QString reference = path(QStringLiteral("reference.bmp"));
    ASSERT_EQ(cli(sample + QStringList{QStringLiteral("-o"), reference}).exitCode, 0);
    const QByteArray bmp = readFile(reference);
    ASSERT_EQ(bmp.size(), 126054);
    QImage card;
    ASSERT_TRUE(card.loadFromData(bmp, "BMP"));

    // The extension is matched without regard to case, --format may repeat a matching extension,
    // and for - the format alone picks the encoding, also in capitals.
    const FormatCase cases[] = {
        {"card.bmp", "", "BM"},         {"CARD.BMP", "", "BM"}, {"card.png", "", "\x89PNG"},
        {"card.PnG", "png", "\x89PNG"}, {"-", "bmp", "BM"},     {"-", "PNG", "\x89PNG"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.output);
        const bool toStandardOutput = QByteArray(c.output) == "-";
        const QString out =
            toStandardOutput ? QStringLiteral("-") : path(QString::fromUtf8(c.output));
        QStringList arguments = sample + QStringList{QStringLiteral("-o"), out};
        if (*c.format) {
            arguments << QStringLiteral("--format") << QString::fromUtf8(c.format);
        }
        const CliRun run = cli(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.errors.toStdString(), "");
        const QByteArray bytes = toStandardOutput ? run.out : readFile(out);
        // When the card goes to a file, standard output stays empty.
        EXPECT_EQ(toStandardOutput ? QByteArray() : run.out, QByteArray());
        EXPECT_TRUE(bytes.startsWith(c.magic));
        // A BMP must be byte-identical to the reference; a PNG is decoded and compared pixel by
        // pixel once both images are converted to RGB32.
        if (bytes.startsWith("BM")) {
            EXPECT_TRUE(bytes == bmp) << "the same bytes as the file";
        } else {
            QImage png;
            ASSERT_TRUE(png.loadFromData(bytes, "PNG"));
            EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) ==
                        card.convertToFormat(QImage::Format_RGB32))
                << "the same pixels as the BMP";
        }
    }
}

// A folder that does not exist fails the write with exit 1, not a usage error, and the message
// names the full output path.
TEST_F(CliTest, AnUnwritableOutputExitsWithOneAndNamesIt) {
    const QString out = path(QStringLiteral("missing-folder/card.bmp"));
    const CliRun run = cli({QStringLiteral("render"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.startsWith("namecard-cli render: ")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(out.toUtf8())) << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

struct ProcessCase {
    const char* arguments;  // OUT stands for a file in the test's folder
    int exitCode;
    const char* out;     // how standard output starts
    const char* errors;  // how standard error starts
};

// The exit status and the two streams as a shell sees them: text, the card's bytes on standard
// output, and nothing on the other stream.
TEST_F(CliTest, TheRealProgramExitsWithItsStatusAndWritesEachStream) {
    // decode OUT.gif fails with 1 because the folder holds no out.gif; the PNG case checks the
    // full eight-byte PNG signature on standard output.
    const ProcessCase cases[] = {
        {"--version", 0, "namecard-cli " NAMECARD_VERSION "\n", ""},
        {"render --sample -o - --format png", 0, "\x89PNG\r\n\x1a\n", ""},
        {"render -o OUT.jpg", 2, "", "namecard-cli render: the output name must end in"},
        {"decode OUT.gif OUT.png", 1, "", "namecard-cli decode: "},
    };
    for (const ProcessCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        QStringList arguments = words(c.arguments);
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("OUT"), path(QStringLiteral("out")));
        }
        const CliRun run = realProcess(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.startsWith(c.out)) << run.out.left(40).toStdString();
        // An empty expectation means the stream must be empty, not merely start with nothing.
        EXPECT_EQ(run.out.isEmpty(), *c.out == 0);
        EXPECT_TRUE(run.errors.startsWith(c.errors)) << run.errors.toStdString();
        EXPECT_EQ(run.errors.isEmpty(), *c.errors == 0);
    }
    // The failing cases leave no file, and the card sent to standard output makes none either.
    EXPECT_TRUE(filesMade().isEmpty()) << filesMade().join(u' ').toStdString();
}

TEST_F(CliTest, NeedsNoDisplayAndSaysNothingOnStandardError) {
    // As under cron (no runtime folder) and su (someone else's): no display, and a platform
    // asked for that cannot start here.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("runtime")));
    // Owner may read, write and enter; others may read and enter.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther));
    const struct {
        const char* what;
        QStringList environment;
    } cases[] = {
        {"no runtime folder", {QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR")}},
        {"a runtime folder others may read",
         {QStringLiteral("XDG_RUNTIME_DIR=") + path(QStringLiteral("runtime"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = path(QStringLiteral("card.png"));
        // env drops DISPLAY, applies the case's change and asks for the xcb platform; the command
        // must still render with exit 0 and nothing on standard error.
        const CliRun run = testsupport::runProgram(
            QStringLiteral("/usr/bin/env"),
            QStringList{QStringLiteral("-u"), QStringLiteral("DISPLAY")} + c.environment +
                QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral(NAMECARD_CLI),
                            QStringLiteral("render"), QStringLiteral("--nickname"),
                            QStringLiteral("小红"), QStringLiteral("-o"), out});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors.toStdString(), "");
        // The PNG loads back as a 300 x 140 card, so it was written whole.
        EXPECT_TRUE(QImage(out).size() == QSize(300, 140));
        QFile::remove(out);
    }
}

}  // namespace
