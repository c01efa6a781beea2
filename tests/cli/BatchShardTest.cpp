// batch --shard K/N: the parts a job array makes partition the table's rows, and the cards of
// all the parts are, file for file and byte for byte, the cards of one run over the whole table.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "cli/BatchShard.h"
#include "tests/support/CliProcess.h"

namespace {

// Accepted only as K/N with 0 <= K < N and N up to 1000000: 3/3, -1/3, 1/0 and 0/1000001 are out
// of range, while a lone number, three parts, letters, an empty text or a space on either side are
// malformed.
TEST(BatchShard, ShardsAreWrittenKOfN) {
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"0/1", std::pair{0, 1}},    {"2/3", std::pair{2, 3}}, {"0/1000000", std::pair{0, 1000000}},
        {"3/3", std::nullopt},       {"-1/3", std::nullopt},   {"1/0", std::nullopt},
        {"0/1000001", std::nullopt}, {"1", std::nullopt},      {"1/2/3", std::nullopt},
        {"a/b", std::nullopt},       {"", std::nullopt},       {" 1/2", std::nullopt},
        {"1/ 2", std::nullopt},
    };
    // A rejected text must also fill error with a message that states the expected shape.
    for (const auto& [text, expected] : cases) {
        QString error;
        const auto shard = cli::shardFromText(QString::fromLatin1(text), error);
        ASSERT_EQ(shard.has_value(), expected.has_value()) << text;
        if (shard) {
            EXPECT_EQ(shard->index, expected->first) << text;
            EXPECT_EQ(shard->count, expected->second) << text;
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("--shard must be K/N"))) << text;
        }
    }
}

// Only the row numbers are set, since the split is checked on them alone.
std::vector<cli::BatchRow> tableOf(int rowCount) {
    std::vector<cli::BatchRow> rows(static_cast<size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) {
        rows[static_cast<size_t>(i)].row = i + 2;  // the header is row 1
    }
    return rows;
}

// Rows are dealt round-robin by position: 7 rows in 3 shards give shard 0 rows 2, 5, 8, shard 1
// rows 3, 6 and shard 2 rows 4, 7, sizes 3, 2, 2, between floor(7/3) and ceil(7/3). With 0 rows
// every shard is empty.
TEST(BatchShard, TheShardsPartitionTheRowsInOrder) {
    for (int rowCount = 0; rowCount <= 12; ++rowCount) {
        for (int count = 1; count <= 5; ++count) {
            std::multiset<int> seen;
            for (int index = 0; index < count; ++index) {
                const auto rows = cli::rowsOfShard(tableOf(rowCount), {index, count});
                int last = 0;
                for (const cli::BatchRow& row : rows) {
                    EXPECT_EQ((row.row - 2) % count, index);
                    EXPECT_GT(row.row, last) << "out of table order";
                    last = row.row;
                    seen.insert(row.row);
                }
                // As even as a split can be: no shard has more than one row over another.
                EXPECT_LE(rows.size(), static_cast<size_t>((rowCount + count - 1) / count));
                EXPECT_GE(rows.size(), static_cast<size_t>(rowCount / count));
            }
            std::multiset<int> all;
            for (const cli::BatchRow& row : tableOf(rowCount)) {
                all.insert(row.row);
            }
            // A multiset, so a row given to two shards would appear twice and fail the comparison.
            EXPECT_EQ(seen, all) << rowCount << " rows in " << count << " shards";
        }
    }
}

// Every file under folder, subfolders included, keyed by its path relative to folder and holding
// its bytes.
std::map<QString, QByteArray> filesIn(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(folder).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

// The three shard runs all write into one parts folder, so their union can be compared file for
// file with the whole run's folder.
TEST(BatchShard, AllShardsTogetherMakeTheCardsOfOneRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath(QStringLiteral("members.csv")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(
        "nickname,template,qq,output\n"
        "小明,1,10001,\n"
        "小红,2,,\n"
        ",3,10003,named.png\n"
        "阿强,4,,\n"
        "\n"
        "bad,9,,\n"
        "last,1,10006,\n"
        "more,2,10007,more.bmp\n");
    table.close();
    const QString whole = dir.filePath(QStringLiteral("whole"));
    const QString parts = dir.filePath(QStringLiteral("parts"));
    const auto run = [&](const QString& out, const QStringList& extra) {
        return testsupport::runProgram(
            QStringLiteral(NAMECARD_CLI),
            QStringList{QStringLiteral("batch"), table.fileName(), QStringLiteral("--out-dir"), out,
                        QStringLiteral("--jobs"), QStringLiteral("2")} +
                extra);
    };
    // One row fails (template 9) in whichever run holds it: exit status 1 there.
    EXPECT_EQ(run(whole, {}).exitCode, 1);
    int failures = 0;
    for (int index = 0; index < 3; ++index) {
        const auto result =
            run(parts, {QStringLiteral("--shard"), QStringLiteral("%1/3").arg(index)});
        // Exit status 2 would be a usage error, such as a rejected --shard.
        ASSERT_NE(result.exitCode, 2) << result.errors.toStdString();
        // Each shard exits with 0 or 1, so the sum counts the shards that met a failing row; only
        // the shard holding the template 9 row may fail.
        failures += result.exitCode;
    }
    EXPECT_EQ(failures, 1);
    const auto expected = filesIn(whole);
    // Six cards in the whole run; the parts must hold the same names with the same bytes.
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_TRUE(filesIn(parts) == expected);
}

}  // namespace
