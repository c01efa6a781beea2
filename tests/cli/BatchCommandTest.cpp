// namecard-cli batch: many cards from one CSV table, each the card render makes for the same
// fields, one row's failure stopping no other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/support/CliProcess.h"

namespace {

using testsupport::CliRun;

// Runs the built namecard-cli at the NAMECARD_CLI path as a separate process, with folder as its
// working folder.
CliRun cli(const QStringList& arguments, const QString& folder) {
    return testsupport::runProgram(QStringLiteral(NAMECARD_CLI), arguments, folder);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, which the callers' isEmpty and equality checks
    // then catch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One row of the table as render's options.
struct Member {
    QString output;  // the file batch should write, in the cards folder
    // The options that make render draw the same card; empty for a row with no fields set.
    QStringList renderOptions;
};

// Each test gets a fresh temporary root holding table/faces/face.bmp and an empty elsewhere
// folder; the test writes the table itself.
class BatchCommandTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = QDir(dir_.path());
        ASSERT_TRUE(root_.mkpath(QStringLiteral("table/faces")));
        ASSERT_TRUE(root_.mkdir(QStringLiteral("elsewhere")));
        // A 40 x 60 picture of one colour, the only avatar file that exists.
        QImage face(40, 60, QImage::Format_RGB32);
        face.fill(qRgb(20, 160, 90));
        ASSERT_TRUE(face.save(path(QStringLiteral("table/faces/face.bmp")), "BMP"));
    }

    QString path(const QString& name) const { return root_.filePath(name); }

    // Runs batch from a folder that is neither the table's nor the cards'.
    CliRun batch(const QStringList& options) {
        // The table path is relative to elsewhere, yet avatar entries such as faces/face.bmp must
        // be found from the table's folder: the expected error for row 4 names
        // table/faces/missing.jpg.
        return cli(
            QStringList{QStringLiteral("batch"), QStringLiteral("../table/members.csv")} + options,
            path(QStringLiteral("elsewhere")));
    }

    QByteArray renderBytes(const Member& member) {
        // Writes render.bmp or render.png in the root, so the format follows the member's own
        // extension; each call overwrites the previous one.
        const QString out = path(QStringLiteral("render.") + QFileInfo(member.output).suffix());
        const CliRun run = cli(QStringList{QStringLiteral("render")} + member.renderOptions +
                                   QStringList{QStringLiteral("-o"), out},
                               root_.path());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        return readFile(out);
    }

    QTemporaryDir dir_;
    QDir root_;
};

// Quoted commas, quotes and line breaks, Chinese text, columns in their own order, a missing
// avatar on row 4 and an output in a folder that does not exist on row 5.
const char* const members =
    "signature,output,nickname,template,avatar,qq\n"
    "\"Hello, world\",,小明,2,faces/face.bmp,10001\n"
    "\"she said \"\"hi\"\"\",bob.png,Bob,,,\n"
    "\"line one\nline two\",,小红,3,faces/missing.jpg,\n"
    "unwritable,no-such-folder/card.bmp,Carol,4,,\n"
    "\"多行\n签名，还有逗号\",,\"王, 五\",4,faces/face.bmp,\"416832057\"\n"
    ",,,,,\n";

TEST_F(BatchCommandTest, WritesEveryOtherCardAsRenderDoesAndNamesTheTwoFailures) {
    ASSERT_TRUE(writeFile(path(QStringLiteral("table/members.csv")), members));
    const QString face = path(QStringLiteral("table/faces/face.bmp"));
    // Rows count records, not file lines: the header is row 1, and the two-line signature in row 4
    // does not shift the numbers after it. Rows without an output get ROW-NICKNAME.bmp, with the
    // comma and space of 王, 五 becoming one underscore, and the all-empty row 7 gets 7.bmp, the
    // card render makes with no options.
    const Member written[] = {
        {QStringLiteral("2-小明.bmp"),
         {QStringLiteral("--signature"), QStringLiteral("Hello, world"),
          QStringLiteral("--nickname"), QStringLiteral("小明"), QStringLiteral("-t"),
          QStringLiteral("2"), QStringLiteral("--avatar"), face, QStringLiteral("--qq"),
          QStringLiteral("10001")}},
        {QStringLiteral("bob.png"),
         {QStringLiteral("--signature"), QStringLiteral("she said \"hi\""),
          QStringLiteral("--nickname"), QStringLiteral("Bob")}},
        {QStringLiteral("6-王_五.bmp"),
         {QStringLiteral("--signature"), QStringLiteral("多行\n签名，还有逗号"),
          QStringLiteral("--nickname"), QStringLiteral("王, 五"), QStringLiteral("-t"),
          QStringLiteral("4"), QStringLiteral("--avatar"), face, QStringLiteral("--qq"),
          QStringLiteral("416832057")}},
        {QStringLiteral("7.bmp"), {}},
    };
    // One worker and three must give the same summary, errors and bytes, each run writing to its
    // own cards folder so the two do not mix.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const QString cards = QStringLiteral("cards-%1").arg(QString::fromLatin1(jobs));
        // ../cards-N from elsewhere puts the folder in the root; the summary names it as an
        // absolute path.
        const CliRun run = batch({QStringLiteral("--out-dir"), QStringLiteral("../") + cards,
                                  QStringLiteral("--jobs"), QString::fromLatin1(jobs)});
        // Exit status 1 once any row failed, even though others were written.
        EXPECT_EQ(run.exitCode, 1);
        const QString folder = QDir(path(cards)).absolutePath();
        // 4 of 6: rows 2 to 7 are six records, and rows 4 and 5 fail.
        EXPECT_EQ(QString::fromUtf8(run.out).toStdString(),
                  QStringLiteral("namecard-cli batch: 4 of 6 cards written to %1; 2 failed: rows "
                                 "4, 5\n")
                      .arg(folder)
                      .toStdString());
        const QString errors = QString::fromUtf8(run.errors);
        // Row 4's missing avatar is named by its path under the table's folder, then comes the
        // decoder's reason.
        EXPECT_TRUE(errors.contains(
            QStringLiteral("namecard-cli batch: row 4: avatar %1 gives no picture: ")
                .arg(path(QStringLiteral("table/faces/missing.jpg")))))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("(CannotOpen)\n")));
        EXPECT_TRUE(errors.contains(QStringLiteral("namecard-cli batch: row 5: ")));
        // Row 5's output is named inside the cards folder, under the folder that does not exist.
        EXPECT_TRUE(errors.contains(folder + QStringLiteral("/no-such-folder/card.bmp")));
        // Exactly one line per failure: without a terminal no progress line is printed either.
        EXPECT_EQ(errors.count(u'\n'), 2) << errors.toStdString();

        QStringList expected;
        for (const Member& member : written) {
            SCOPED_TRACE(member.output.toStdString());
            expected.push_back(member.output);
            const QByteArray bytes = readFile(folder + u'/' + member.output);
            ASSERT_FALSE(bytes.isEmpty());
            // batch must write the same bytes render writes for the same fields.
            EXPECT_TRUE(bytes == renderBytes(member));
        }
        expected.sort();
        // The folder holds these four files and nothing else, so the two failed rows leave no file
        // behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    }
}

TEST_F(BatchCommandTest, AllRowsWrittenExitsWithZeroAndSaysSo) {
    // CRLF line ends are read like plain ones, and with --format png the default names end in
    // .png.
    ASSERT_TRUE(
        writeFile(path(QStringLiteral("table/members.csv")), "nickname,qq\r\nAnn,1\r\nBen,2\r\n"));
    // -d is the short form of --out-dir; new/cards does not exist yet and is made together with
    // new, relative to elsewhere.
    const CliRun run = batch({QStringLiteral("-d"), QStringLiteral("new/cards"),
                              QStringLiteral("--format"), QStringLiteral("png")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.errors.toStdString(), "") << "no progress line without a terminal";
    const QString folder = path(QStringLiteral("elsewhere/new/cards"));
    EXPECT_EQ(run.out.toStdString(),
              QStringLiteral("namecard-cli batch: 2 of 2 cards written to %1\n")
                  .arg(folder)
                  .toStdString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("2-Ann.png"), QStringLiteral("3-Ben.png")}));
}

TEST_F(BatchCommandTest, ATableThatCannotBeReadFailsWholeAndWritesNothing) {
    // Each case fails the whole command before any card: exit 1, the reason on standard error,
    // nothing on standard output and no cards folder.
    const struct {
        const char* what;
        const char* csv;  // nullptr: no file at all
        const char* error;
    } cases[] = {
        {"no such file", nullptr, "namecard-cli batch: cannot read ../table/members.csv: "},
        {"an unknown column", "nick,qq\nx,1\n",
         "namecard-cli batch: ../table/members.csv: line 1: unknown column \"nick\""},
        {"a quote never closed", "nickname\n\"x\n",
         "namecard-cli batch: ../table/members.csv: line 2: a quoted field is never closed"},
        {"not UTF-8", "nickname\n\xB0\xA1\n",
         "namecard-cli batch: ../table/members.csv: line 2: not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed every time, so the first case runs with no table and each later case starts
        // without the previous file.
        QFile::remove(path(QStringLiteral("table/members.csv")));
        if (c.csv) {
            ASSERT_TRUE(writeFile(path(QStringLiteral("table/members.csv")), c.csv));
        }
        const CliRun run = batch({QStringLiteral("-d"), QStringLiteral("cards")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.startsWith(c.error)) << run.errors.toStdString();
        EXPECT_EQ(run.out.toStdString(), "");
        // Not even the cards folder is made, so the table is checked before that folder is
        // created.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("elsewhere/cards"))));
    }
}

// How many calls of each kind that make files durable `arguments` makes, as strace counts them.
struct SyncCalls {
    int fsync = 0;  // fsync and fdatasync: one file or folder each
    int syncfs = 0;
    QStringList order;  // the renames and syncs, as "rename NEW-NAME" or "fsync PATH"
};

// Runs the program under /usr/bin/strace, following every thread and child (-f), quiet (-qq), with
// each descriptor's path (-y), tracing only the four calls into a log in folder that is read and
// then removed.
SyncCalls syncCallsOf(const QStringList& arguments, const QString& folder) {
    const QString log = QDir(folder).filePath(QStringLiteral("strace.log"));
    const CliRun run = testsupport::runProgram(
        QStringLiteral("/usr/bin/strace"),
        QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
                    QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,syncfs,rename"),
                    QStringLiteral("-o"), log, QStringLiteral(NAMECARD_CLI)} +
            arguments,
        folder);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString calls = QString::fromUtf8(readFile(log));
    QFile::remove(log);
    // Both counts take every match in the whole log; syncfs( cannot match the first pattern, which
    // needs sync( right after f or fdata.
    SyncCalls counted{
        static_cast<int>(calls.count(QRegularExpression(QStringLiteral("\\bf(data)?sync\\(")))),
        static_cast<int>(calls.count(QRegularExpression(QStringLiteral("\\bsyncfs\\(")))),
        {}};
    // With -y strace names each descriptor's file: fsync(3</path/to/file>).
    const QRegularExpression call(
        QStringLiteral("\\b(?:f(?:data)?sync\\(\\d+<([^>]*)>|rename\\(\"[^\"]*\", \"([^\"]*)\")"));
    // syncfs calls are left out of order; a rename adds the file name of its new path and an fsync
    // its descriptor's full path, and captured(1) is empty for renames.
    for (auto match = call.globalMatch(calls); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        counted.order << (found.captured(1).isEmpty()
                              ? QStringLiteral("rename ") + QFileInfo(found.captured(2)).fileName()
                              : QStringLiteral("fsync ") + found.captured(1));
    }
    return counted;
}

// Every card is complete under its name at once, but the disk is waited for once per table:
// on a real disk, waiting for each card's file would take most of batch's time. A card made by
// render, the way a person saves one, is on the disk before the command ends.
TEST_F(BatchCommandTest, WaitsForTheDiskOncePerTableAndRenderForItsOneCard) {
    ASSERT_TRUE(writeFile(path(QStringLiteral("table/members.csv")), "nickname\na\nb\nc\nd\n"));
    const SyncCalls batched = syncCallsOf(
        {QStringLiteral("batch"), QStringLiteral("../table/members.csv"), QStringLiteral("-d"),
         QStringLiteral("cards"), QStringLiteral("--jobs"), QStringLiteral("2")},
        path(QStringLiteral("elsewhere")));
    // Four cards with two jobs and not one fsync or fdatasync: a single syncfs covers the whole
    // table.
    EXPECT_EQ(batched.fsync, 0);
    EXPECT_EQ(batched.syncfs, 1);
    EXPECT_EQ(QDir(path(QStringLiteral("elsewhere/cards"))).entryList(QDir::Files).size(), 4);

    const SyncCalls rendered =
        syncCallsOf({QStringLiteral("render"), QStringLiteral("-o"), QStringLiteral("card.bmp")},
                    path(QStringLiteral("elsewhere")));
    // The card's bytes, then its name: the folder is synced after the rename.
    EXPECT_EQ(rendered.fsync, 2);
    EXPECT_EQ(rendered.syncfs, 0);
    // Compared in canonical form, since the descriptor paths strace prints are resolved ones.
    const QString folder = QDir(path(QStringLiteral("elsewhere"))).canonicalPath();
    ASSERT_EQ(rendered.order.size(), 3) << rendered.order.join(u'\n').toStdString();
    // The first call syncs a path inside the folder before the rename; the third syncs the folder
    // itself.
    EXPECT_TRUE(rendered.order[0].startsWith(QStringLiteral("fsync ") + folder + u'/'))
        << rendered.order[0].toStdString();
    EXPECT_EQ(rendered.order[1], QStringLiteral("rename card.bmp"));
    EXPECT_EQ(rendered.order[2], QStringLiteral("fsync ") + folder);
}

TEST_F(BatchCommandTest, ShowsProgressOnATerminal) {
    ASSERT_TRUE(writeFile(path(QStringLiteral("table/members.csv")), "nickname\na\nb\nc\n"));
    // script(1) gives the command a terminal; what it printed comes back through it.
    const QString command = QStringLiteral("'%1' batch ../table/members.csv -d cards")
                                .arg(QStringLiteral(NAMECARD_CLI));
    // The path is single-quoted because script hands the command to a shell; -q keeps script's own
    // messages out, -e returns the command's exit status, the transcript goes to /dev/null, and
    // what the command printed on the terminal arrives in run.out.
    const CliRun run =
        testsupport::runProgram(QStringLiteral("/usr/bin/script"),
                                {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")},
                                path(QStringLiteral("elsewhere")));
    EXPECT_EQ(run.exitCode, 0);
    // A carriage return before the count: the progress line is redrawn in place, and the final
    // summary follows it.
    EXPECT_TRUE(run.out.contains("\rnamecard-cli batch: 3 of 3 cards")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("namecard-cli batch: 3 of 3 cards written to"));
}

}  // namespace
