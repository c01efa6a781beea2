// The CSV reader and the batch table built on it.
#include <gtest/gtest.h>

#include "cli/BatchTable.h"
#include "cli/CsvTable.h"

namespace {

using cli::BatchRow;
using cli::CsvTable;

struct CsvCase {
    const char* what;
    const char* text;
    std::vector<QStringList> records;
};

// Every case must read with an empty error and give exactly the listed records, field by field.
TEST(CsvTable, ReadsRecordsAsRfc4180WritesThem) {
    const CsvCase cases[] = {
        {"plain fields", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"no line break after the last record", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"CR LF line breaks", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"empty fields and a trailing comma", ",x,\n", {{"", "x", ""}}},
        {"a comma inside quotes", "\"Hello, world\",2\n", {{"Hello, world", "2"}}},
        {"doubled quotes stand for one", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        {"line breaks inside quotes", "\"one\ntwo\r\nthree\",x\n", {{"one\ntwo\r\nthree", "x"}}},
        {"a lone CR is text", "a\rb,c\n", {{"a\rb", "c"}}},
        {"a quote inside a plain field is text", "a\"b,c\n", {{"a\"b", "c"}}},
        {"blanks around fields stay", " a , \"b\"\n", {{" a ", " \"b\""}}},
        {"an empty line is a record of one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"Chinese text", "小明,“你好”\n", {{"小明", "“你好”"}}},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        // readCsv takes text that is already decoded, so byte handling such as UTF-8 checks is
        // left to the batch table.
        const CsvTable table = cli::readCsv(QString::fromUtf8(c.text));
        EXPECT_EQ(table.error.toStdString(), "");
        // An assertion, so that indexing records[i] below stays in range.
        ASSERT_EQ(table.records.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(table.records[i].fields, c.records[i]) << "record " << i;
        }
    }
}

TEST(CsvTable, RecordsKnowTheLineTheyStartOn) {
    const CsvTable table = cli::readCsv(u"h\n\"a\nb\nc\"\nd\n");
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_EQ(table.records[0].line, 1);
    EXPECT_EQ(table.records[1].line, 2);
    EXPECT_EQ(table.records[2].line, 5);
}

TEST(CsvTable, BrokenQuotingStopsWithTheLine) {
    const struct {
        const char* text;
        const char* error;
        int line;
    } cases[] = {
        {"a\nb,\"never closed\nmore\n", "a quoted field is never closed", 2},
        {"a\n\"x\"y,z\n", "text after the closing quote of a field", 2},
        {"a\n\"two\nlines\" ,z\n", "text after the closing quote of a field", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CsvTable table = cli::readCsv(QString::fromUtf8(c.text));
        EXPECT_EQ(table.error.toStdString(), c.error);
        EXPECT_EQ(table.errorLine, c.line);
    }
}

// read expects the table to load and returns its rows, or an empty vector so the test can go on.
// failure expects no rows and returns the message. Both clear error_ first so a message from an
// earlier call cannot show through.
class BatchTableTest : public testing::Test {
  protected:
    std::vector<BatchRow> read(const QByteArray& csv) {
        error_.clear();
        const auto rows = cli::readBatchTable(csv, settings_, error_);
        EXPECT_TRUE(rows.has_value()) << error_.toStdString();
        return rows.value_or(std::vector<BatchRow>());
    }
    QString failure(const QByteArray& csv) {
        error_.clear();
        EXPECT_FALSE(cli::readBatchTable(csv, settings_, error_).has_value());
        return error_;
    }

    // Relative avatar paths resolve against /tables and relative output names against /cards.
    // Cards default to BMP, and a missing avatar is an error unless avatarOptional is set.
    cli::BatchSettings settings_{QStringLiteral("/tables"), QStringLiteral("/cards"),
                                 cli::ImageFormat::Bmp, false};
    QString error_;
};

TEST_F(BatchTableTest, ColumnsInAnyOrderAndCaseFillTheirFieldsAndMissingOnesAreBlank) {
    // Header names are trimmed and matched without regard to case. The data row is row 2 because
    // the header is row 1.
    const auto rows = read(" Signature ,NICKNAME,avatar,template\n签名,小明,me.jpg,3\n");
    ASSERT_EQ(rows.size(), 1u);
    const BatchRow& row = rows[0];
    EXPECT_EQ(row.row, 2);
    EXPECT_EQ(row.error.toStdString(), "");
    // The texts run nickname, forum, title, qq, signature; columns the header lacks stay blank.
    EXPECT_EQ(row.card.texts,
              (card::CardTexts{QStringLiteral("小明"), {}, {}, {}, QStringLiteral("签名")}));
    EXPECT_EQ(row.card.templateNumber, 3);
    EXPECT_EQ(row.card.avatarPath.toStdString(), "/tables/me.jpg");
    // With a single row numbered 2, the default name pads the row number to one digit.
    EXPECT_EQ(row.output.toStdString(), "/cards/2-小明.bmp");
    EXPECT_EQ(row.format, cli::ImageFormat::Bmp);
}

TEST_F(BatchTableTest, RowsGetTheirFieldsOrDefaults) {
    // avatarOptional is copied into each row's card.
    settings_.avatarOptional = true;
    const auto rows = read(
        "nickname,template,avatar,output,forum,title,qq\n"
        "a,,,,f,t,1\n"                  // row 2: template 1, default avatar and name
        "\n"                            // row 3: blank, left out
        "b,2,../up.gif,sub/b.PNG,,,\n"  // row 4
        "c,4,/abs/c.pcx,/abs/c.bmp\n"   // row 5: fewer fields than the header
        "d,0\n"                         // row 6
        "e,,,e.gif\n"                   // row 7
        "f,,,,,,,\n"                    // row 8: an empty field past the header
        "g,,,,,,,extra\n"               // row 9
        "h,,,sub/../sub/b.PNG\n");      // row 10: the same file as row 4
    // There are ten data lines. The blank row 3 is dropped, leaving 8. Rows with a bad field are
    // still returned, each carrying its own error.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].row, 2);
    EXPECT_EQ(rows[0].card.templateNumber, 1);
    // An empty template field means template 1, and an empty avatar field leaves the path empty.
    EXPECT_EQ(rows[0].card.avatarPath, QString());
    EXPECT_TRUE(rows[0].card.avatarOptional);
    EXPECT_EQ(rows[0].card.texts, (card::CardTexts{QStringLiteral("a"),
                                                   QStringLiteral("f"),
                                                   QStringLiteral("t"),
                                                   QStringLiteral("1"),
                                                   {}}));
    // The largest row number is 10, so every default name pads the row to two digits: "02".
    EXPECT_EQ(rows[0].output.toStdString(), "/cards/02-a.bmp");

    EXPECT_EQ(rows[1].row, 4);
    EXPECT_EQ(rows[1].card.templateNumber, 2);
    // "../up.gif" against /tables cleans to "/up.gif".
    EXPECT_EQ(rows[1].card.avatarPath.toStdString(), "/up.gif");
    EXPECT_EQ(rows[1].output.toStdString(), "/cards/sub/b.PNG");
    // The format follows the output's extension whatever its case, so .PNG gives PNG.
    EXPECT_EQ(rows[1].format, cli::ImageFormat::Png);

    EXPECT_EQ(rows[2].card.avatarPath.toStdString(), "/abs/c.pcx");
    // Absolute avatar and output paths are kept as given, and a row shorter than the header is no
    // error.
    EXPECT_EQ(rows[2].output.toStdString(), "/abs/c.bmp");
    EXPECT_EQ(rows[2].error.toStdString(), "");

    const struct {
        size_t index;
        int row;
        const char* error;
    } failures[] = {
        {3, 6, "the template must be a number from 1 to 4, not \"0\""},
        {4, 7, "the output name must end in .bmp or .png: e.gif"},
        {5, 8, ""},
        {6, 9, "8 fields where the header has 7 (a comma outside quotes?)"},
        {7, 10, "row 4 writes the same file, /cards/sub/b.PNG"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.row);
        EXPECT_EQ(rows[f.index].row, f.row);
        EXPECT_EQ(rows[f.index].error.toStdString(), f.error);
    }
}

TEST_F(BatchTableTest, AByteOrderMarkAndEmptyColumnNamesAreIgnored) {
    // The byte order mark is skipped, so the first column reads as "nickname". Columns with empty
    // names drop their fields, here "ignored" and the final empty one.
    const auto rows = read("\xEF\xBB\xBFnickname,,qq,\nx,ignored,5,\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].error.toStdString(), "");
    EXPECT_EQ(rows[0].card.texts[0].toStdString(), "x");
    EXPECT_EQ(rows[0].card.texts[3].toStdString(), "5");
}

// These failures reject the whole table. Each message but the empty-table one starts with the line
// number. The duplicate check ignores case (qq, QQ), and CSV errors pass through with their line.
TEST_F(BatchTableTest, ATableThatCannotBeReadSaysWhere) {
    const struct {
        const char* csv;
        const char* error;
    } cases[] = {
        {"", "no header row"},
        {"nickname,colour\n",
         "line 1: unknown column \"colour\" (the columns are nickname, forum, "
         "title, qq, signature, template, avatar, output)"},
        {"qq,QQ\n", "line 1: column \"qq\" is named twice"},
        {"nickname\nok\n\xC3\x28\n", "line 3: not UTF-8 text"},
        {"nickname\n\"open\n", "line 2: a quoted field is never closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(failure(c.csv).toStdString(), c.error);
    }
}

TEST(DefaultOutputName, IsTheRowNumberAndWhatIsSafeOfTheNickname) {
    const struct {
        int row;
        int digits;
        const char* nickname;
        cli::ImageFormat format;
        const char* name;
    } cases[] = {
        {2, 1, "小明", cli::ImageFormat::Bmp, "2-小明.bmp"},
        {7, 4, "Bob", cli::ImageFormat::Png, "0007-Bob.png"},
        {12, 2, "", cli::ImageFormat::Bmp, "12.bmp"},
        {3, 1, "../../etc/passwd", cli::ImageFormat::Bmp, "3-etc_passwd.bmp"},
        {3, 1, "a b\tc/d\\e:f*g?h\"i<j>k|l", cli::ImageFormat::Bmp,
         "3-a_b_c_d_e_f_g_h_i_j_k_l.bmp"},
        {3, 1, ".hidden", cli::ImageFormat::Bmp, "3-hidden.bmp"},
        {3, 1, "   ", cli::ImageFormat::Bmp, "3.bmp"},
        {3, 1, "x-y_z", cli::ImageFormat::Bmp, "3-x-y_z.bmp"},
        {3, 1, "😀smile😀", cli::ImageFormat::Bmp, "3-smile.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nickname);
        EXPECT_EQ(cli::defaultOutputName(c.row, c.digits, QString::fromUtf8(c.nickname), c.format)
                      .toStdString(),
                  c.name);
    }
    // 200 copies of a three-byte UTF-8 character make 600 bytes, so the name must be cut to fit
    // 255 bytes and still begin with the row.
    const QString longName =
        cli::defaultOutputName(9, 1, QString(200, u'名'), cli::ImageFormat::Bmp);
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.startsWith(QStringLiteral("9-名名")));
}

}  // namespace
