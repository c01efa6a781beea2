// The card maker's page as the server sends it: server/page/index.html with this server's
// sample texts, captions, limits and, when it has them, the forum avatar folder and its
// public address filled in.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "card/CardTemplate.h"
#include "card/RowCount.h"

namespace server {

class UrlSigner;

struct IndexPageSettings {
    const card::TemplateList* templates = nullptr;
    // Where forums fetch cards from ("https://cards.example.org/"); the signature codes are
    // offered only with it and an avatar folder.
    std::string publicUrl;
    bool hasAvatarFolder = false;
    // With signed card addresses: the page asks /sign, and its first card is signed here.
    const UrlSigner* signer = nullptr;
};

// What the page's form shows instead of the sample card: a refused form's values again, as the
// page's script would have kept them, and why it was refused.
struct FormRefill {
    std::array<std::string, card::rowCount> texts;  // UTF-8, at most maxTextBytes each
    std::array<std::string, card::rowCount> notes;  // beside each row, as the script's notes
    int templateNumber = 1;
    bool png = false;
    std::string avatarPath;  // as typed
    std::string problem;     // in Chinese, above the form
};

// `refill`: the page answering a refused form, else null for the page as it first opens.
std::string indexPage(std::string_view pageTemplate, const IndexPageSettings& settings,
                      const FormRefill* refill = nullptr);

// `text` safe inside HTML text and double-quoted attributes.
std::string escapeHtml(std::string_view text);

}  // namespace server
