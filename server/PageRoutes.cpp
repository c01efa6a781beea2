#include "server/PageRoutes.h"

#include <cstdio>
#include <memory>

#include "card/Templates.h"
#include "paint/PaintBuffer.h"
#include "server/AvatarUpload.h"
#include "server/IndexPage.h"
#include "server/PageFiles.h"
#include "server/request/EntityTag.h"
#include "server/request/Fnv1a.h"

namespace server {

namespace {

// Only our own files: no inline script or style, no other origin, no framing.
constexpr const char* contentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

std::string contentTypeOf(std::string_view name) {
    if (name.ends_with(".html")) {
        return "text/html; charset=utf-8";
    }
    if (name.ends_with(".css")) {
        return "text/css; charset=utf-8";
    }
    if (name.ends_with(".js")) {
        return "text/javascript; charset=utf-8";
    }
    if (name.ends_with(".png")) {
        return "image/png";
    }
    return "application/octet-stream";
}

// FNV-1a: the tag only has to change when the bytes do.
std::string contentTag(std::string_view bytes) {
    Fnv1a hash;
    hash.add(bytes);
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash.value()));
    return text;
}

}  // namespace

PageRoutes::PageRoutes(const ServerOptions& options, const CardMaker& maker,
                       const UrlSigner* signer)
    : maker_(maker), smoothScaling_(paint::smoothScalingOnScreen()) {
    card::fillBuiltInTemplates(templates_);
    const IndexPageSettings settings{&templates_, options.publicUrl, !options.avatarRoot.empty(),
                                     signer};
    for (const PageFile& file : embeddedPageFiles()) {
        File served;
        if (file.name == "index.html") {
            served.path = "/";
            served.body = indexPage(file.bytes, settings);
        } else {
            served.path = "/page/" + std::string(file.name);
            served.body = file.bytes;
        }
        served.contentType = contentTypeOf(file.name);
        served.tag = contentTag(served.body);
        files_.push_back(std::move(served));
    }
}

Reply PageRoutes::file(std::string_view path, std::string_view ifNoneMatch) const {
    for (const File& file : files_) {
        if (file.path != path) {
            continue;
        }
        Reply reply;
        if (!ifNoneMatch.empty() && ifNoneMatchHolds(ifNoneMatch, file.tag)) {
            reply.status = 304;
        } else {
            reply.contentType = file.contentType;
            reply.body = file.body;
        }
        reply.add("ETag", file.tag);
        // Asked again each time, answered by a 304 while the program is the same.
        reply.add("Cache-Control", "no-cache");
        reply.add("X-Content-Type-Options", "nosniff");
        if (file.path == "/") {
            reply.add("Content-Security-Policy", contentSecurityPolicy);
            reply.add("Referrer-Policy", "no-referrer");
        }
        return reply;
    }
    return errorReply(404, "no such page");
}

Handling PageRoutes::avatarUpload(Request& request) const {
    // The work keeps the body that the parsed form points into.
    auto body = std::make_shared<const std::string>(std::move(request.body));
    AvatarUpload upload = parseAvatarUpload(request.contentType, *body);
    if (!upload.ok()) {
        return answered("avatar", errorReply(400, upload.error));
    }
    const card::CardTemplate& card =
        templates_.at(static_cast<std::size_t>(upload.templateNumber - 1));
    auto work = [this, &card, upload, body]() {
        return boxSizedAvatarReply(maker_, card, upload, smoothScaling_);
    };
    return worked("avatar", std::move(work), WorkPool::Upload);
}

}  // namespace server
