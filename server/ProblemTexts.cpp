/*
 * Maps each problem code the service gives to a Chinese sentence, and each form field to its
 * caption, for the refusal pages and, as JSON, for the page's script. problemText looks the code
 * up, falls back to one general sentence, and puts the field's caption where the sentence has
 * {field}. Row captions come from the card's own row captions, so the page and these sentences
 * name a row alike.
 */
#include "server/ProblemTexts.h"

#include <QString>
#include <array>
#include <utility>

#include "card/CardTexts.h"
#include "server/request/CardFields.h"

namespace server {

namespace {

using Sentence = std::pair<std::string_view, std::string_view>;

// Every code the service gives. Words a person meets, never the English reason: format names
// stand as they are.
constexpr std::array sentences = {
    // The request itself.
    Sentence{"not-found", "没有这个页面。"},
    Sentence{"method-not-allowed", "这个地址不接受这种请求。"},
    Sentence{"request-malformed", "请求的格式有误。"},
    Sentence{"host-header", "请求的格式有误。"},
    Sentence{"transfer-coding", "请求的格式有误。"},
    Sentence{"body-not-allowed", "请求的格式有误。"},
    Sentence{"target-not-path", "请求的格式有误。"},
    Sentence{"header-too-large", "请求太长。"},
    Sentence{"upload-too-large", "上传的文件超过了服务器允许的大小。"},
    Sentence{"request-too-slow", "请求传得太慢，服务器没有等到它传完。"},
    Sentence{"too-many-connections", "服务器正忙，请稍后再试。"},
    Sentence{"uploads-arriving", "服务器正忙，请稍后再试。"},
    Sentence{"cards-queue-full", "服务器正忙，请稍后再试。"},
    Sentence{"uploads-queue-full", "服务器正忙，请稍后再试。"},
    Sentence{"card-failed", "服务器没能做出名片。"},
    Sentence{"avatar-encode-failed", "服务器没能处理这张头像图片。"},
    // The card's address and form.
    Sentence{"query-bad-escape", "名片地址中有错误的编码。"},
    Sentence{"query-unknown-name", "名片地址中有不属于名片的参数。"},
    Sentence{"form-not-multipart", "表单的格式有误。"},
    Sentence{"form-malformed", "表单的格式有误。"},
    Sentence{"field-twice", "{field}填了两次。"},
    Sentence{"field-too-long", "{field}太长：每行最多 256 字节（约 85 个汉字）。"},
    Sentence{"field-not-utf8", "{field}含有无法识别的字符。"},
    Sentence{"field-control-character", "{field}含有无法显示的控制字符。"},
    Sentence{"template-invalid", "名片模版只能是 1 到 4。"},
    Sentence{"format-invalid", "保存格式只能是 BMP 或 PNG。"},
    Sentence{"address-unsigned", "名片地址没有签名。"},
    Sentence{"address-signature-mismatch", "名片地址的签名不对。"},
    Sentence{"signing-off", "这个服务器不为名片地址签名。"},
    // The forum's avatar folder.
    Sentence{"avatar-folder-none", "这个服务器没有论坛头像文件夹，不能使用论坛头像路径。"},
    Sentence{"avatar-path-too-long", "论坛头像路径太长。"},
    Sentence{"avatar-path-invalid", "论坛头像路径含有不允许的字符。"},
    Sentence{"avatar-path-absolute", "论坛头像路径应是头像文件夹中的相对路径，不能以 / 开头。"},
    Sentence{"avatar-path-outside", "论坛头像路径不能离开论坛头像文件夹。"},
    Sentence{"avatar-missing", "论坛头像文件夹中没有这个文件，名片上是默认头像。"},
    Sentence{"avatar-file-missing", "没有收到头像图片。"},
    // The avatar picture, by the decoder's reason.
    Sentence{"avatar-empty-source", "头像文件是空的。"},
    Sentence{"avatar-not-regular-file", "头像路径指向的不是普通文件。"},
    Sentence{"avatar-cannot-open", "头像文件无法打开或读取。"},
    Sentence{"avatar-file-too-large", "头像文件太大。"},
    Sentence{"avatar-too-short", "头像文件太短，不是图片。"},
    Sentence{"avatar-unknown-kind", "头像文件不是 JPEG、PNG、BMP、ICO、CUR、GIF 或 PCX 图片。"},
    Sentence{"avatar-bad-header", "头像图片的文件头有误。"},
    Sentence{"avatar-unsupported",
             "不支持这种图片的编码方式（例如 16 位色的 BMP 或算术编码的 JPEG）。"},
    Sentence{"avatar-truncated", "头像图片不完整：文件提前结束了。"},
    Sentence{"avatar-too-many-pixels", "头像图片的像素太多，服务器不接受。"},
    Sentence{"avatar-corrupt-data", "头像图片的数据已损坏。"},
    Sentence{"avatar-no-image", "头像 GIF 文件里没有图像。"},
    Sentence{"avatar-jpeg-error", "头像 JPEG 图片无法解码。"},
    Sentence{"avatar-internal", "读取头像时服务器出了错。"},
};

// The sentence for field-too-long names the limit.
static_assert(maxTextBytes == 256);

// Said for any code that is not in the table, both here and by the script, through the JSON's
// general entry.
constexpr std::string_view generalSentence = "服务器拒绝了这个请求。";

std::string utf8(const QString& text) {
    // QString::toStdString gives UTF-8.
    return text.toStdString();
}

// A string of our own table as a JSON string: none of them holds a quote, a backslash or a
// control character, but a caption is checked all the same.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
        }
    }
    return out + '"';
}

}  // namespace

std::string_view problemSentence(std::string_view code) {
    // A linear search through the table; the first entry with the code gives the sentence.
    for (const auto& [known, sentence] : sentences) {
        if (known == code) {
            return sentence;
        }
    }
    // Empty means the code has no sentence; problemText turns this into the general sentence.
    return {};
}

std::string fieldCaption(std::string_view field) {
    for (std::size_t row = 0; row < textFieldNames.size(); ++row) {
        if (field == textFieldNames[row]) {
            QString caption = card::rowCaptions()[row];
            // A caption ending in a full-width colon loses it, so the caption can stand inside a
            // sentence.
            if (caption.endsWith(u'：')) {
                caption.chop(1);
            }
            return utf8(caption);
        }
    }
    if (field == "template") {
        return "名片模版";
    }
    if (field == "format") {
        return "保存格式";
    }
    // Both avatar fields are named with the caption of the path field.
    if (field == "avatar" || field == "avatar-path") {
        return "论坛头像路径";
    }
    // An unknown or empty field gives an empty caption; problemText then uses a general wording in
    // its place.
    return {};
}

std::string problemText(const Problem& problem) {
    std::string text(problemSentence(problem.code));
    if (text.empty()) {
        return std::string(generalSentence);
    }
    // Only the first {field} is replaced, and 7 is the length of "{field}". For example,
    // field-twice with the field "template" gives 名片模版填了两次。
    const std::size_t at = text.find("{field}");
    if (at != std::string::npos) {
        const std::string caption = fieldCaption(problem.field);
        text.replace(at, 7, caption.empty() ? "有一栏" : caption);
    }
    return text;
}

// The first flag puts a comma before every entry except the first, in both objects. A field whose
// caption is empty is still listed, with an empty string.
std::string problemTableJson() {
    std::string json = "{\"problems\":{";
    bool first = true;
    for (const auto& [code, sentence] : sentences) {
        json += (first ? "" : ",") + jsonString(code) + ":" + jsonString(sentence);
        first = false;
    }
    json += "},\"fields\":{";
    first = true;
    for (const std::string_view field : {"nickname", "forum", "title", "qq", "signature",
                                         "template", "format", "avatar", "avatar-path"}) {
        json += (first ? "" : ",") + jsonString(field) + ":" + jsonString(fieldCaption(field));
        first = false;
    }
    return json + "},\"general\":" + jsonString(generalSentence) + "}";
}

}  // namespace server
