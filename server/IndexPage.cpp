/*
 * Builds the card form page from an HTML template. keepMarked first keeps or drops the optional
 * sections, depending on the avatar settings and on whether a failed form is being refilled.
 * indexPage then gathers the placeholder values: the texts (refilled or sample), notes, captions,
 * template options, avatar box sizes, public URL and a preview query signed when a signer is set.
 * Text values go through escapeHtml, and the generated option markup is built with its names
 * escaped. fillIn substitutes all values in a single pass.
 */
#include "server/IndexPage.h"

#include <QString>
#include <map>

#include "card/CardTexts.h"
#include "card/Templates.h"
#include "server/ProblemTexts.h"
#include "server/UrlSigner.h"
#include "server/request/CardFields.h"
#include "server/request/CardQuery.h"

namespace server {

namespace {

// Drops every part between the marker comments, or only the markers.
void keepMarked(std::string& text, std::string_view open, std::string_view close, bool keep) {
    // Each pass resumes at `at`, which after an erase points just past the handled section. An
    // opening marker with no closing one leaves the rest of the text as it is. For example,
    // dropping turns "a<!--x-->b<!--/x-->c" into "ac".
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const std::size_t end = text.find(close, at);
        if (end == std::string::npos) {
            return;
        }
        if (keep) {
            // The closing marker is erased first because it lies after `at`; erasing the opening
            // one first would shift `end`.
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

// The address of the card the page first shows, signed when the server signs addresses.
std::string signedQuery(const CardFields& fields, const UrlSigner* signer) {
    const std::string query = canonicalCardQuery(fields);
    // The signature covers exactly the canonical query and is appended after it.
    return signer ? query + "&sig=" + signer->sign(query) : query;
}

// Each {{name}} of `page` replaced by its value, in one pass: a value is never read again, so
// that a member's text that looks like a placeholder stays as it is.
std::string fillIn(std::string_view page,
                   const std::map<std::string, std::string, std::less<>>& values) {
    std::string out;
    out.reserve(page.size() * 2);
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t open = page.find("{{", at);
        // With no "{{" left, or one never closed, the loop stops and the remainder is copied as it
        // is.
        const std::size_t close = open == std::string_view::npos ? open : page.find("}}", open);
        if (close == std::string_view::npos) {
            break;
        }
        out.append(page.substr(at, open - at));
        // The name between the braces is the key, e.g. "{{maxBytes}}" looks up "maxBytes"; an
        // unknown name is copied back with its braces.
        const auto value = values.find(page.substr(open + 2, close - open - 2));
        if (value == values.end()) {
            out.append(page.substr(open, close + 2 - open));
        } else {
            out.append(value->second);
        }
        // Resumes after "}}", so inserted values are never scanned for placeholders.
        at = close + 2;
    }
    out.append(page.substr(std::min(at, page.size())));
    return out;
}

}  // namespace

// Replaces the five characters that matter in element text and quoted attributes; every other
// byte, UTF-8 included, passes unchanged.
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

std::string indexPage(std::string_view pageTemplate, const IndexPageSettings& settings,
                      const FormRefill* refill) {
    std::string page(pageTemplate);
    // The avatar section needs both an avatar folder and a public URL to point at.
    const bool codes = settings.hasAvatarFolder && !settings.publicUrl.empty();
    keepMarked(page, "<!--forum-avatar-->", "<!--/forum-avatar-->", codes);
    keepMarked(page, "<!--form-problem-->", "<!--/form-problem-->", refill != nullptr);

    std::map<std::string, std::string, std::less<>> values;
    static constexpr std::string_view rowKeys[card::rowCount] = {"Nickname", "Forum", "Title", "Qq",
                                                                 "Signature"};
    CardFields fields;
    for (int row = 0; row < card::rowCount; ++row) {
        const auto at = static_cast<std::size_t>(row);
        const std::string name(textFieldNames[at]);
        // Both the refilled and the sample texts also go into `fields`, so the preview card shows
        // what the form holds.
        fields.texts[at] = refill ? refill->texts[at] : utf8(card::sampleTexts()[row]);
        values[name] = escapeHtml(fields.texts[at]);
        values[name + "Note"] = refill ? escapeHtml(refill->notes[at]) : std::string();
        values["caption" + std::string(rowKeys[row])] = escapeHtml(utf8(card::rowCaptions()[at]));
    }
    // Template numbers start at 1, matching the option values built below.
    const int chosenTemplate = refill ? refill->templateNumber : 1;
    fields.templateNumber = chosenTemplate;
    // The preview of a refilled form is its card, with the forum's avatar when the path may
    // name one.
    if (refill && codes && !avatarPathProblem(refill->avatarPath)) {
        fields.avatar = refill->avatarPath;
    }
    values["cardNickname"] = escapeHtml(fields.texts[0]);
    values["cardQuery"] = escapeHtml(signedQuery(fields, settings.signer));
    values["maxBytes"] = std::to_string(maxTextBytes);
    values["avatarPath"] = refill ? escapeHtml(refill->avatarPath) : std::string();
    values["formProblem"] = refill ? escapeHtml(refill->problem) : std::string();
    // On a fresh page neither format is marked selected; on a refill exactly one is.
    values["bmpSelected"] = refill && !refill->png ? " selected" : "";
    values["pngSelected"] = refill && refill->png ? " selected" : "";

    std::string options;
    std::string boxes;
    for (std::size_t k = 0; k < settings.templates->size(); ++k) {
        const card::CardTemplate& entry = (*settings.templates)[k];
        const int number = static_cast<int>(k) + 1;
        options += "<option value=\"" + std::to_string(number) + "\"" +
                   (refill && number == chosenTemplate ? " selected" : "") + ">" +
                   escapeHtml(utf8(card::templateName(number))) + "</option>\n";
        // A comma-separated list of "WxH" sizes in template order, e.g. "96x96,120x160".
        boxes += (k == 0 ? "" : ",") + std::to_string(entry.avatarWidth) + "x" +
                 std::to_string(entry.avatarHeight);
    }
    values["templateOptions"] = options;
    values["avatarBoxes"] = boxes;
    // Without the avatar section the public URL stays empty.
    std::string publicUrl = codes ? settings.publicUrl : std::string();
    if (!publicUrl.empty() && publicUrl.back() != '/') {
        publicUrl += '/';  // the page appends "card.png?..."
    }
    values["publicUrl"] = escapeHtml(publicUrl);
    values["signed"] = settings.signer ? "yes" : "no";
    values["problems"] = escapeHtml(problemTableJson());
    return fillIn(page, values);
}

}  // namespace server
