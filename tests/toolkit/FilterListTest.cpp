// The filter text of the file dialog component, cut into its pairs.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/QtPrinters.h"
#include "toolkit/CommonDlg.h"

namespace {

using Pairs = QList<toolkit::FileFilter>;

// One row of the table: the filter text given to parseFilterList and the pairs it must return, in
// order, each pair a description and a pattern.
struct FilterCase {
    // Label that PrintTo prints in place of the whole case and that is added to every failure
    // message. It is never compared.
    const char* what;
    QString filter;
    // An empty list means the text yields no pair at all, as in "empty", "only white space" and
    // "|*.bmp".
    Pairs expected;
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.what;
}

class FilterListTest : public ::testing::TestWithParam<FilterCase> {};

// The size is asserted first so that the loop never indexes past the end of either list. A count
// mismatch ends the case before any pair is compared.
TEST_P(FilterListTest, CutsIntoPairs) {
    const FilterCase& c = GetParam();
    const Pairs actual = toolkit::parseFilterList(c.filter);
    ASSERT_EQ(actual.size(), c.expected.size()) << c.what;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // The description and the pattern are each checked with EXPECT, so one run reports both
        // mismatches of a pair, and the index names which pair.
        EXPECT_EQ(actual[i].description, c.expected[i].description) << c.what << ", pair " << i;
        EXPECT_EQ(actual[i].pattern, c.expected[i].pattern) << c.what << ", pair " << i;
    }
}

// The cases require this: the text splits on '|' into description, pattern, description and so on.
// White space is trimmed at the end but kept at the start. An empty description ends the list, so
// "A|*.a||B|*.b" gives one pair and "|*.bmp" gives none. An empty pattern does not end it, so
// "A||B|*.b" gives two pairs. A last description without a pattern gets an empty QString.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterListTest,
    ::testing::Values(FilterCase{"avatar pictures",
                                 QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"),
                                 {{QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)"),
                                   QStringLiteral("*.bmp;*.jpg;*.gif")}}},
                      FilterCase{"saved card",
                                 QStringLiteral("图片文件(*.bmp)|*.bmp"),
                                 {{QStringLiteral("图片文件(*.bmp)"), QStringLiteral("*.bmp")}}},
                      FilterCase{"white space at the end goes",
                                 QStringLiteral("Text|*.txt \t\r\n"),
                                 {{QStringLiteral("Text"), QStringLiteral("*.txt")}}},
                      FilterCase{"white space at the start stays",
                                 QStringLiteral(" Text| *.txt"),
                                 {{QStringLiteral(" Text"), QStringLiteral(" *.txt")}}},
                      FilterCase{"already closed",
                                 QStringLiteral("Text|*.txt||"),
                                 {{QStringLiteral("Text"), QStringLiteral("*.txt")}}},
                      FilterCase{"closed, then white space",
                                 QStringLiteral("Text|*.txt||  "),
                                 {{QStringLiteral("Text"), QStringLiteral("*.txt")}}},
                      FilterCase{"empty", QString(), {}},
                      FilterCase{"only white space", QStringLiteral(" \t\n"), {}},
                      FilterCase{"several pairs",
                                 QStringLiteral("Pictures|*.bmp;*.gif|All files|*.*"),
                                 {{QStringLiteral("Pictures"), QStringLiteral("*.bmp;*.gif")},
                                  {QStringLiteral("All files"), QStringLiteral("*.*")}}},
                      FilterCase{"odd count: the last description has no pattern",
                                 QStringLiteral("Pictures|*.bmp|All files"),
                                 {{QStringLiteral("Pictures"), QStringLiteral("*.bmp")},
                                  {QStringLiteral("All files"), QString()}}},
                      FilterCase{"an empty description ends the list",
                                 QStringLiteral("A|*.a||B|*.b"),
                                 {{QStringLiteral("A"), QStringLiteral("*.a")}}},
                      FilterCase{"an empty pattern does not",
                                 QStringLiteral("A||B|*.b"),
                                 {{QStringLiteral("A"), QString()},
                                  {QStringLiteral("B"), QStringLiteral("*.b")}}},
                      FilterCase{
                          "an empty first description: no pairs", QStringLiteral("|*.bmp"), {}},
                      FilterCase{"one trailing bar",
                                 QStringLiteral("A|*.a|"),
                                 {{QStringLiteral("A"), QStringLiteral("*.a")}}}));

}  // namespace
