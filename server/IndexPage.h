// The card maker's page as the server sends it: server/page/index.html with this server's
// sample texts, captions, limits and, when it has them, the forum avatar folder and its
// public address filled in.
#pragma once

#include <string>
#include <string_view>

#include "card/CardTemplate.h"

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

std::string indexPage(std::string_view pageTemplate, const IndexPageSettings& settings);

// `text` safe inside HTML text and double-quoted attributes.
std::string escapeHtml(std::string_view text);

}  // namespace server
