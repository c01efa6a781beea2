// The README and the manual pages name the picture kinds the decoders read with the same list
// as the command line's help: a kind added to one and not the others fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/decoders/PictureKinds.h"

namespace {

std::vector<std::string> kindNames() {
    std::string list(pictures::readablePictureKinds);
    for (char& c : list) {
        c = c == ',' ? ' ' : c;
    }
    std::istringstream words(list);
    std::vector<std::string> names;
    for (std::string word; words >> word;) {
        if (word != "or") {
            names.push_back(word);
        }
    }
    return names;
}

bool namesWord(const std::string& line, const std::string& word) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (auto at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isLetter(line[at - 1]);
        const bool endsWord = at + word.size() == line.size() || !isLetter(line[at + word.size()]);
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

class DocumentedKindsTest : public testing::TestWithParam<const char*> {};

// A line that names three kinds or more is a list of kinds, and must be the whole list.
TEST_P(DocumentedKindsTest, EveryListOfKindsIsTheDecodersList) {
    std::ifstream file(std::filesystem::path(NAMECARD_SOURCE_DIR) / GetParam());
    ASSERT_TRUE(file) << GetParam();
    const std::vector<std::string> kinds = kindNames();
    ASSERT_EQ(kinds.size(), 7u);
    int lists = 0;
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        int named = 0;
        for (const std::string& kind : kinds) {
            named += namesWord(line, kind) ? 1 : 0;
        }
        if (named >= 3) {
            ++lists;
            EXPECT_NE(line.find(pictures::readablePictureKinds), std::string::npos)
                << GetParam() << ":" << lineNumber << ": " << line;
        }
    }
    EXPECT_GE(lists, 1) << GetParam() << " names no list of picture kinds";
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentedKindsTest,
                         testing::Values("README.md", "packaging/namecard.1",
                                         "packaging/namecard-cli.1"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
