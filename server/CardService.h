// The service's routes: the card by query (GET /card.png, /card.bmp), by upload (POST /card),
// /healthz and /metrics. Each request is answered at once or gives a render to run on a worker.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "server/CardMaker.h"
#include "server/Metrics.h"
#include "server/PageRoutes.h"
#include "server/Reply.h"
#include "server/ServerOptions.h"
#include "server/request/AvatarFile.h"

namespace server {

struct Handling {
    std::string route;              // the metrics' name for the route
    std::optional<Reply> reply;     // the answer, when no render is needed
    std::function<Reply()> render;  // otherwise: makes the answer, on any thread
};

class CardService {
  public:
    // `avatarFolder`: the opened --avatar-root, if any.
    CardService(const ServerOptions& options, const CardMaker& maker, Metrics& metrics,
                std::optional<UniqueFd> avatarFolder);

    Handling handle(const RequestView& request) const;

  private:
    Handling cardByQuery(const RequestView& request, std::string route, CardFormat format) const;
    Handling cardByUpload(const RequestView& request) const;

    const ServerOptions& options_;
    const CardMaker& maker_;
    Metrics& metrics_;
    std::optional<UniqueFd> avatarFolder_;
    std::string version_;  // of the cards: the program's, and the PNG encoding
    PageRoutes pages_;     // the card maker page and its avatar upload
};

}  // namespace server
