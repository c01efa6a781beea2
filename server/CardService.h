// The service's routes, in one table: the card by query (GET /card.png, /card.bmp), by upload
// (POST /card), the page and its avatar upload, /sign, /healthz and /metrics. Each request is
// answered at once or gives work to run on one of the server's pools.
#pragma once

#include <optional>
#include <string>

#include "server/CardMaker.h"
#include "server/Handling.h"
#include "server/Metrics.h"
#include "server/PageRoutes.h"
#include "server/Reply.h"
#include "server/ServerOptions.h"
#include "server/UrlSigner.h"
#include "server/request/AvatarFile.h"
#include "server/request/Multipart.h"

namespace server {

class CardService {
  public:
    // `avatarFolder`: the opened --avatar-root, if any; `signer`: with --url-key.
    CardService(const ServerOptions& options, const CardMaker& maker, Metrics& metrics,
                std::optional<files::FileHandle> avatarFolder, std::optional<UrlSigner> signer);

    // Takes the request's body: work on another thread may keep it.
    Handling handle(Request& request) const;

    // The answer to a request refused before its body was read, with `plain` (the English
    // text). A browser's form post to POST /card (Accept: text/html, as browsers send for a
    // navigation) gets the page in Chinese instead: its hidden field is in the unread body.
    Reply refusedUnread(std::string_view method, std::string_view path, std::string_view accept,
                        int status, Reply plain) const;

  private:
    struct Route;
    static const Route routes[];

    Handling pngByQuery(Request& request) const;
    Handling bmpByQuery(Request& request) const;
    Handling cardByQuery(const Request& request, CardFormat format) const;
    Reply cardWithFolderAvatar(const CardFields& fields, CardFormat format,
                               const std::string& ifNoneMatch, long long maxAge) const;
    Handling cardByUpload(Request& request) const;
    // A refused POST /card: plain text, or for the page's own form a page that says why in
    // Chinese and holds the form again with what was typed.
    Reply refusedUpload(int status, const Problem& problem, const ParsedForm& form,
                        bool asPage) const;
    Handling avatarUpload(Request& request) const;
    Handling page(Request& request) const;
    Handling signedQuery(Request& request) const;
    Handling health(Request& request) const;
    Handling metrics(Request& request) const;

    const ServerOptions& options_;
    const CardMaker& maker_;
    Metrics& metrics_;
    std::optional<files::FileHandle> avatarFolder_;
    std::optional<UrlSigner> signer_;
    std::string version_;  // of the cards: the program's, and the PNG encoding
    PageRoutes pages_;     // the card maker page and its avatar upload
};

}  // namespace server
