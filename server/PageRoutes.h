// The card maker's page: GET / (the page), GET /page/NAME (its style sheet and script) and
// POST /avatar (an avatar decoded once at its box size, for the page's previews).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "card/CardTemplate.h"
#include "server/CardMaker.h"
#include "server/Handling.h"
#include "server/IndexPage.h"
#include "server/Reply.h"
#include "server/ServerOptions.h"
#include "server/UrlSigner.h"
#include "server/request/Multipart.h"

namespace server {

class PageRoutes {
  public:
    // Make it on the main thread, as the card maker.
    // `signer`: with signed card addresses, else null.
    PageRoutes(const ServerOptions& options, const CardMaker& maker, const UrlSigner* signer);

    // GET or HEAD of "/" or "/page/NAME": the file, 304, or 404.
    Reply file(std::string_view path, std::string_view ifNoneMatch) const;

    // POST /avatar: the decoding of the uploaded file, as work for the upload pool.
    Handling avatarUpload(Request& request) const;

    // The answer to the page's own form refused with `problem`: the page again, saying why in
    // Chinese, its fields holding what was sent as the page's script would have kept it (cut
    // at the server's limit, without control characters). Any thread.
    Reply refusedForm(int status, const Problem& problem, const ParsedForm& form) const;

    // The same for a form refused before its body was read (too large, too slow, too many at
    // once): the page with empty fields, pointing back to the one the browser still holds.
    Reply refusedUnreadForm(int status, const Problem& problem) const;

  private:
    Reply formPage(int status, const Problem& problem, const FormRefill& refill) const;

    struct File {
        std::string path;  // "/" or "/page/NAME"
        std::string contentType;
        std::string body;
        std::string tag;  // ETag, quotes included
    };

    const CardMaker& maker_;
    card::TemplateList templates_;
    std::string_view indexTemplate_;  // index.html with its placeholders
    std::string publicUrl_;
    bool hasAvatarFolder_;
    const UrlSigner* signer_;
    bool smoothScaling_;
    std::vector<File> files_;
};

}  // namespace server
