#include "server/IndexPage.h"

#include <QString>

#include "card/CardTexts.h"
#include "card/Templates.h"
#include "server/UrlSigner.h"
#include "server/request/CardFields.h"
#include "server/request/CardQuery.h"

namespace server {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Drops every part between the marker comments, or only the markers.
void keepMarked(std::string& text, std::string_view open, std::string_view close, bool keep) {
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const std::size_t end = text.find(close, at);
        if (end == std::string::npos) {
            return;
        }
        if (keep) {
            text.erase(end, close.size());
            text.erase(at, open.size());
        } else {
            text.erase(at, end + close.size() - at);
        }
    }
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The first card the page shows: the sample texts, at their one address.
std::string sampleQuery(const UrlSigner* signer) {
    CardFields fields;
    for (int row = 0; row < card::rowCount; ++row) {
        fields.texts[static_cast<std::size_t>(row)] = utf8(card::sampleTexts()[row]);
    }
    const std::string query = canonicalCardQuery(fields);
    return signer ? query + "&sig=" + signer->sign(query) : query;
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string indexPage(std::string_view pageTemplate, const IndexPageSettings& settings) {
    std::string page(pageTemplate);
    const bool codes = settings.hasAvatarFolder && !settings.publicUrl.empty();
    keepMarked(page, "<!--forum-avatar-->", "<!--/forum-avatar-->", codes);

    static constexpr std::string_view rowKeys[card::rowCount] = {"Nickname", "Forum", "Title", "Qq",
                                                                 "Signature"};
    for (int row = 0; row < card::rowCount; ++row) {
        const std::string name(textFieldNames[row]);
        replaceAll(page, "{{" + name + "}}", escapeHtml(utf8(card::sampleTexts()[row])));
        replaceAll(page, "{{caption" + std::string(rowKeys[row]) + "}}",
                   escapeHtml(utf8(card::rowCaptions()[row])));
    }
    replaceAll(page, "{{sampleNickname}}", escapeHtml(utf8(card::sampleTexts()[0])));
    replaceAll(page, "{{sampleQuery}}", escapeHtml(sampleQuery(settings.signer)));
    replaceAll(page, "{{maxBytes}}", std::to_string(maxTextBytes));

    std::string options;
    std::string boxes;
    for (std::size_t k = 0; k < settings.templates->size(); ++k) {
        const card::CardTemplate& entry = (*settings.templates)[k];
        const int number = static_cast<int>(k) + 1;
        options += "<option value=\"" + std::to_string(number) + "\">" +
                   escapeHtml(utf8(card::templateName(number))) + "</option>\n";
        boxes += (k == 0 ? "" : ",") + std::to_string(entry.avatarWidth) + "x" +
                 std::to_string(entry.avatarHeight);
    }
    replaceAll(page, "{{templateOptions}}", options);
    replaceAll(page, "{{avatarBoxes}}", boxes);
    std::string publicUrl = codes ? settings.publicUrl : std::string();
    if (!publicUrl.empty() && publicUrl.back() != '/') {
        publicUrl += '/';  // the page appends "card.png?..."
    }
    replaceAll(page, "{{publicUrl}}", escapeHtml(publicUrl));
    replaceAll(page, "{{signed}}", settings.signer ? "yes" : "no");
    return page;
}

}  // namespace server
