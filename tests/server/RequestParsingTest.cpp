// The service's reading of requests, in-process: tables of the inputs a client or an attacker
// may send and what each must give. The server's own tests cover the same rules end to end.
#include <gtest/gtest.h>

#include <string>

#include "server/request/CardFields.h"
#include "server/request/CardForm.h"
#include "server/request/CardQuery.h"
#include "server/request/EntityTag.h"
#include "server/request/Multipart.h"

namespace {

// One input and whether isValidUtf8 must accept it.
struct Utf8Case {
    std::string text;
    bool valid;
};

TEST(RequestParsing, Utf8IsCheckedStrictly) {
    // The valid rows include the largest code point, and the invalid rows include the next one, so
    // the upper limit is pinned exactly.
    const Utf8Case cases[] = {
        {"", true},
        {"abc", true},
        {"\xe5\xb0\x8f\xe6\x98\x8e", true},  // 小明
        {"\xf0\x9f\x98\x80", true},          // U+1F600
        {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
        {"\xc0\xaf", false},                 // overlong '/'
        {"\xe0\x80\xaf", false},             // overlong '/'
        {"\xed\xa0\x80", false},             // a surrogate half
        {"\xf4\x90\x80\x80", false},         // past U+10FFFF
        {"\xe5\xb0", false},                 // cut short
        {"\x80", false},                     // a continuation byte alone
        {"a\xffz", false},
    };
    for (const Utf8Case& c : cases) {
        // PrintToString shows the failing bytes escaped rather than raw.
        EXPECT_EQ(server::isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
    }
}

TEST(RequestParsing, AvatarPathsStayInTheFolder) {
    // Only a whole ".." component is refused: "..a" and "a..b.jpg" pass, and so does the empty
    // path. Absolute paths, NUL and newline bytes, and a 1025-byte path are refused.
    const std::pair<std::string, bool> cases[] = {
        {"a.jpg", true},        {"members/42/a.jpg", true},
        {"./a.jpg", true},      {"a..b.jpg", true},
        {"..a", true},          {"", true},
        {"..", false},          {"../a.jpg", false},
        {"a/../../b", false},   {"a/..", false},
        {"/etc/passwd", false}, {std::string("a\0b", 3), false},
        {"a\nb", false},        {std::string(1025, 'a'), false},
    };
    for (const auto& [path, allowed] : cases) {
        // avatarPathProblem tests false when the path is fine, so negating it gives whether the
        // path is allowed.
        EXPECT_EQ(!server::avatarPathProblem(path), allowed) << testing::PrintToString(path);
    }
}

TEST(RequestParsing, PercentDecoding) {
    // With the second argument true, '+' becomes a space, while an escaped %2B stays a literal
    // plus.
    EXPECT_EQ(server::percentDecode("a%20b+c%2B", true), "a b c+");
    EXPECT_EQ(server::percentDecode("a+b", false), "a+b");
    // Hex digits are accepted in either case.
    EXPECT_EQ(server::percentDecode("%e5%B0%8f", true), "\xe5\xb0\x8f");
    // A lone '%', a single digit, a non-hex digit, an escape cut off at the end, and '%' followed
    // by '%' must each fail.
    for (const char* bad : {"%", "%4", "%G0", "a%0", "%%"}) {
        EXPECT_FALSE(server::percentDecode(bad, true)) << bad;
    }
}

TEST(RequestParsing, AQueryGivesTheFields) {
    // The empty pair between "&&" is skipped. "qq=+1" decodes its plus to a space, and %2F in the
    // avatar becomes a slash.
    const server::ParsedCard card =
        server::parseCardQuery("template=3&nickname=%E5%B0%8F&&qq=+1&avatar=a%2Fb.gif&sig=s%2B");
    ASSERT_TRUE(card.ok()) << card.problem.reason;
    EXPECT_EQ(card.fields.templateNumber, 3);
    // texts[0] holds the nickname and texts[3] holds qq.
    EXPECT_EQ(card.fields.texts[0], "\xe5\xb0\x8f");
    EXPECT_EQ(card.fields.texts[3], " 1");
    EXPECT_EQ(card.fields.avatar, "a/b.gif");
    // sig is kept apart from the card's fields, as the signature.
    EXPECT_EQ(card.signature, "s+");
}

// Each name that is not a card's would be one more address for the same card in every cache.
TEST(RequestParsing, AQueryWithANameOfItsOwnIsRefused) {
    // Unknown names, an empty name, an upper-case spelling of a known name and a repeated name are
    // each refused.
    for (const char* query :
         {"nickname=a&r=0.123", "utm_source=forum", "format=bmp", "=x",
          "nickname=a&=", "NICKNAME=a", "nickname=a&nickname=b", "sig=a&sig=b"}) {
        const server::ParsedCard card = server::parseCardQuery(query);
        EXPECT_FALSE(card.ok()) << query;
    }
}

// Declared here so the form tests above its definition can use it.
std::string part(const std::string& headers, const std::string& body);

// Programs (the page among them) tell refusals apart by code and field, never by the words.
TEST(RequestParsing, EachRefusalHasACodeAndItsField) {
    struct Refusal {
        std::string query;
        const char* code;
        const char* field;
    };
    // The field is empty for refusals of the query as a whole. 257 bytes are too long for a
    // nickname, and a tab (%09) counts as a control character.
    const Refusal refusals[] = {
        {"nickname=" + std::string(257, 'a'), "field-too-long", "nickname"},
        {"signature=%FF", "field-not-utf8", "signature"},
        {"title=a%09b", "field-control-character", "title"},
        {"template=5", "template-invalid", "template"},
        {"avatar=../a.jpg", "avatar-path-outside", "avatar"},
        {"avatar=%2Fetc%2Fpasswd", "avatar-path-absolute", "avatar"},
        {"avatar=a%00b", "avatar-path-invalid", "avatar"},
        {"avatar=" + std::string(1025, 'a'), "avatar-path-too-long", "avatar"},
        {"qq=1&qq=2", "field-twice", "qq"},
        {"utm_source=forum", "query-unknown-name", ""},
        {"nickname=%G0", "query-bad-escape", ""},
    };
    for (const Refusal& refusal : refusals) {
        const server::ParsedCard card = server::parseCardQuery(refusal.query);
        EXPECT_EQ(card.problem.code, refusal.code) << refusal.query;
        EXPECT_EQ(card.problem.field, refusal.field) << refusal.query;
        // The reason's wording is only required to be present, never compared.
        EXPECT_FALSE(card.problem.reason.empty()) << refusal.query;
    }
}

// The page's form sends the avatar folder's path as avatar-path: its file field is "avatar".
TEST(RequestParsing, AFormNamesTheFolderAvatarAvatarPath) {
    // The file field's empty filename must give no uploaded avatar. The "answer" part is accepted
    // rather than refused as an unknown name.
    const std::string body =
        part("Content-Disposition: form-data; name=\"avatar-path\"", "u/42.jpg") +
        part("Content-Disposition: form-data; name=\"avatar\"; filename=\"\"", "") +
        part("Content-Disposition: form-data; name=\"answer\"", "page") + "--b--";
    const server::ParsedUpload upload =
        server::parseCardUpload("multipart/form-data; boundary=b", body);
    ASSERT_TRUE(upload.card.ok()) << upload.card.problem.reason;
    EXPECT_EQ(upload.card.fields.avatar, "u/42.jpg");
    EXPECT_FALSE(upload.avatar);
    const std::string outside =
        part("Content-Disposition: form-data; name=\"avatar-path\"", "a/../../b") + "--b--";
    // A form's avatar-path goes through the same path rule as a query's avatar.
    EXPECT_EQ(server::parseCardUpload("multipart/form-data; boundary=b", outside).card.problem.code,
              "avatar-path-outside");
}

TEST(RequestParsing, EachCardHasOneCanonicalQuery) {
    struct Spelling {
        const char* query;
        const char* canonical;
    };
    // The canonical order is nickname, forum, title, qq, signature, template, avatar. template is
    // always written, defaulting to 1. Empty fields are dropped, escapes are written in upper
    // case, and unreserved characters are left bare. '/' is escaped in text fields but kept in the
    // avatar path.
    const Spelling spellings[] = {
        {"", "template=1"},
        {"template=2&nickname=a", "nickname=a&template=2"},
        {"signature=s&qq=q&title=t&forum=f&nickname=n",
         "nickname=n&forum=f&title=t&qq=q&signature=s&template=1"},
        {"nickname=%e5%b0%8f", "nickname=%E5%B0%8F&template=1"},
        {"nickname=\xe5\xb0\x8f", "nickname=%E5%B0%8F&template=1"},
        {"nickname=a+b&forum=a%20b", "nickname=a%20b&forum=a%20b&template=1"},
        {"nickname=&forum=&title=x", "title=x&template=1"},
        {"te%6Dplate=3", "template=3"},
        {"nickname=%41~-._z", "nickname=A~-._z&template=1"},
        {"nickname=a*b!c'(d)%2B/", "nickname=a%2Ab%21c%27%28d%29%2B%2F&template=1"},
        {"avatar=u%2F42.jpg&template=3", "template=3&avatar=u/42.jpg"},
        {"avatar=%E5%A4%B4 1.png", "template=1&avatar=%E5%A4%B4%201.png"},
    };
    for (const Spelling& spelling : spellings) {
        const server::ParsedCard card = server::parseCardQuery(spelling.query);
        ASSERT_TRUE(card.ok()) << spelling.query << ": " << card.problem.reason;
        const std::string canonical = server::canonicalCardQuery(card.fields);
        EXPECT_EQ(canonical, spelling.canonical) << spelling.query;
        // The canonical query reads back as the same card, and spells itself.
        const server::ParsedCard again = server::parseCardQuery(canonical);
        ASSERT_TRUE(again.ok()) << canonical;
        EXPECT_EQ(server::canonicalCardQuery(again.fields), canonical);
    }
}

std::string part(const std::string& headers, const std::string& body) {
    // Each part starts with the "--b" boundary line. The trailing CRLF belongs to the delimiter of
    // the next boundary, not to the body.
    return "--b\r\n" + headers + "\r\n\r\n" + body + "\r\n";
}

TEST(RequestParsing, MultipartForms) {
    const std::string nickname = part("Content-Disposition: form-data; name=\"nickname\"", "x");
    // The file part uses a lower-case header name, an unquoted name and a filename with escaped
    // quotes. Its body holds CRLF, dashes and a NUL byte, so only a full boundary line may end it.
    const std::string file = part(
        "content-disposition: form-data; name=avatar; filename=\"a \\\"q\\\".gif\"\r\n"
        "Content-Type: image/gif",
        std::string("GIF\r\n--\0z", 10));
    struct FormCase {
        const char* name;
        std::string body;
        std::size_t parts;
        // The error text is compared exactly.
        const char* error;  // empty for a whole form
    };
    // Every failing case expects zero parts, so no partly parsed parts come back. "cut in a part"
    // stops inside the headers. "another boundary" starts with "--bb", which begins like "--b" but
    // does not end there. Text before the first boundary and after the closing one is ignored.
    const FormCase cases[] = {
        {"two parts", nickname + file + "--b--\r\n", 2, ""},
        {"preamble and epilogue", "hello\r\n" + nickname + "--b--\r\nbye", 1, ""},
        {"no parts", "--b--", 0, ""},
        {"no closing boundary", nickname, 0, "the form ends before its closing boundary"},
        {"cut in a part", nickname.substr(0, 30), 0,
         "a form part's headers are too long or never end"},
        {"no boundary line", "nothing here", 0, "the form has no boundary line"},
        {"another boundary", "--bb\r\n" + nickname.substr(5) + "--b--", 0,
         "a boundary line of the form does not end where it should"},
        {"a part without a name", part("Content-Disposition: form-data", "x") + "--b--", 0,
         "a form part has no name"},
        {"a part without a disposition", part("Content-Type: text/plain", "x") + "--b--", 0,
         "a form part has no Content-Disposition"},
        {"not form-data", part("Content-Disposition: attachment; name=a", "x") + "--b--", 0,
         "a form part's Content-Disposition is not form-data"},
        {"a header without a colon", part("Content-Disposition form-data", "x") + "--b--", 0,
         "a form part has a header line without a colon"},
        {"an unterminated quote", part("Content-Disposition: form-data; name=\"a", "x") + "--b--",
         0, "a form part's Content-Disposition is not form-data"},
        {"headers too long",
         part("Content-Disposition: form-data; name=a\r\nX: " + std::string(5000, 'h'), "x") +
             "--b--",
         0, "a form part's headers are too long or never end"},
    };
    for (const FormCase& c : cases) {
        const server::ParsedForm form = server::parseMultipart(c.body, "b");
        EXPECT_EQ(form.error, c.error) << c.name;
        EXPECT_EQ(form.parts.size(), c.parts) << c.name;
    }
    // The parts point into the body: it must outlive them.
    const std::string body = nickname + file + "--b--";
    const server::ParsedForm form = server::parseMultipart(body, "b");
    ASSERT_EQ(form.parts.size(), 2u);
    EXPECT_EQ(form.parts[1].name, "avatar");
    EXPECT_TRUE(form.parts[1].isFile);
    // Compared with an explicit length so the NUL inside the body counts.
    EXPECT_EQ(form.parts[1].body, std::string_view("GIF\r\n--\0z", 10));
}

TEST(RequestParsing, AFormHasAtMostItsShareOfParts) {
    std::string body;
    // The loop runs through maxFormParts inclusive, giving one part more than allowed; with a
    // limit of 3, four parts are built.
    for (std::size_t i = 0; i <= server::maxFormParts; ++i) {
        body += part("Content-Disposition: form-data; name=\"p" + std::to_string(i) + "\"", "");
    }
    body += "--b--";
    EXPECT_EQ(server::parseMultipart(body, "b").error,
              "the form has more than " + std::to_string(server::maxFormParts) + " parts");
}

TEST(RequestParsing, Boundaries) {
    EXPECT_EQ(server::formBoundary("multipart/form-data; boundary=abc"), "abc");
    // The media type is matched case-insensitively, other parameters may come first, and a quoted
    // boundary may hold a space.
    EXPECT_EQ(server::formBoundary("Multipart/Form-Data; charset=x; boundary=\"a b\""), "a b");
    EXPECT_FALSE(server::formBoundary("multipart/mixed; boundary=abc"));
    EXPECT_FALSE(server::formBoundary("multipart/form-data"));
    EXPECT_FALSE(server::formBoundary("multipart/form-data; boundary="));
    // A 71-character boundary is refused, as are a missing one, an empty one and another multipart
    // subtype.
    EXPECT_FALSE(server::formBoundary("multipart/form-data; boundary=" + std::string(71, 'b')));
}

TEST(RequestParsing, IfNoneMatchLists) {
    // The tag includes its quotes, as a header carries it.
    const std::string tag = "\"0123\"";
    // A weak W/ tag matches, as does any member of a list and "*". An unclosed quote, a longer
    // tag, an empty header and a list without the tag do not.
    const std::pair<std::string, bool> cases[] = {
        {"\"0123\"", true}, {"W/\"0123\"", true},   {"\"x\", \"0123\"", true},
        {" * ", true},      {"\"0123", false},      {"\"01234\"", false},
        {"", false},        {"\"x\",\"y\"", false},
    };
    for (const auto& [header, holds] : cases) {
        EXPECT_EQ(server::ifNoneMatchHolds(header, tag), holds) << header;
    }
}

TEST(RequestParsing, TagsTellFieldsApart) {
    // "ab" with nothing after it and "a" then "b" hold the same bytes in a row, so the tag must
    // keep field boundaries apart.
    server::CardFields a;
    server::CardFields b;
    a.texts[0] = "ab";
    b.texts[0] = "a";
    b.texts[1] = "b";  // the same bytes, another card
    EXPECT_NE(server::cardEntityTag(a, server::CardFormat::Png, "x", "1"),
              server::cardEntityTag(b, server::CardFormat::Png, "x", "1"));
    // Changing only the last argument must change the tag.
    EXPECT_NE(server::cardEntityTag(a, server::CardFormat::Png, "x", "1"),
              server::cardEntityTag(a, server::CardFormat::Png, "x", "2"));
    // The same inputs must give the same tag on every call.
    EXPECT_EQ(server::cardEntityTag(a, server::CardFormat::Bmp, "x", "1"),
              server::cardEntityTag(a, server::CardFormat::Bmp, "x", "1"));
}

}  // namespace
