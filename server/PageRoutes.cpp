#include "server/PageRoutes.h"

#include <cstdio>

#include "card/Templates.h"
#include "card/paint/PaintBuffer.h"
#include "server/AvatarUpload.h"
#include "server/CardService.h"
#include "server/IndexPage.h"
#include "server/PageFiles.h"
#include "server/request/EntityTag.h"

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
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

Handling answered(std::string route, Reply reply) {
    return {std::move(route), std::move(reply), {}};
}

}  // namespace

PageRoutes::PageRoutes(const ServerOptions& options, const CardMaker& maker)
    : maker_(maker), smoothScaling_(paint::smoothScalingOnScreen()) {
    card::fillBuiltInTemplates(templates_);
    const IndexPageSettings settings{&templates_, options.publicUrl, !options.avatarRoot.empty()};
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

std::optional<Handling> PageRoutes::handle(const RequestView& request) const {
    const std::string_view path = request.target.substr(0, request.target.find('?'));
    if (path == "/avatar") {
        if (request.method != "POST") {
            Reply reply = errorReply(405, "method not allowed");
            reply.add("Allow", "POST");
            return answered("avatar", std::move(reply));
        }
        return avatarUpload(request);
    }
    if (path != "/" && !path.starts_with("/page/")) {
        return std::nullopt;
    }
    for (const File& file : files_) {
        if (file.path != path) {
            continue;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            Reply reply = errorReply(405, "method not allowed");
            reply.add("Allow", "GET, HEAD");
            return answered("page", std::move(reply));
        }
        Reply reply;
        if (!request.ifNoneMatch.empty() && ifNoneMatchHolds(request.ifNoneMatch, file.tag)) {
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
        return answered("page", std::move(reply));
    }
    return answered("page", errorReply(404, "no such page"));
}

Handling PageRoutes::avatarUpload(const RequestView& request) const {
    AvatarUpload upload = parseAvatarUpload(request.contentType, request.body);
    if (!upload.ok()) {
        return answered("avatar", errorReply(400, upload.error));
    }
    const card::CardTemplate& card =
        templates_.at(static_cast<std::size_t>(upload.templateNumber - 1));
    // The body outlives the work: the session keeps its request until the answer is sent.
    auto work = [this, &card, upload]() {
        return boxSizedAvatarReply(maker_, card, upload, smoothScaling_);
    };
    return {"avatar", std::nullopt, std::move(work)};
}

}  // namespace server
