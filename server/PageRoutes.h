// The card maker's page: GET / (the page), GET /page/NAME (its style sheet and script) and
// POST /avatar (an avatar decoded once at its box size, for the page's previews).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "card/CardTemplate.h"
#include "server/CardMaker.h"
#include "server/Reply.h"
#include "server/ServerOptions.h"

namespace server {

struct Handling;

class PageRoutes {
  public:
    // Make it on the main thread, as the card maker.
    PageRoutes(const ServerOptions& options, const CardMaker& maker);

    // The handling of a request for one of these routes; none for any other path.
    std::optional<Handling> handle(const RequestView& request) const;

  private:
    struct File {
        std::string path;  // "/" or "/page/NAME"
        std::string contentType;
        std::string body;
        std::string tag;  // ETag, quotes included
    };

    Handling avatarUpload(const RequestView& request) const;

    const CardMaker& maker_;
    card::TemplateList templates_;
    bool smoothScaling_;
    std::vector<File> files_;
};

}  // namespace server
