#include "server/CardService.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "pictures/decoders/DecodeError.h"
#include "server/request/CardForm.h"
#include "server/request/CardQuery.h"
#include "server/request/EntityTag.h"

namespace server {

namespace {

const char* mediaType(CardFormat format) {
    return format == CardFormat::Png ? "image/png" : "image/bmp";
}

Reply imageReply(QByteArray bytes, CardFormat format) {
    Reply reply;
    reply.contentType = mediaType(format);
    reply.body.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    reply.add("X-Content-Type-Options", "nosniff");
    return reply;
}

std::string publicFor(long long seconds) {
    return "public, max-age=" + std::to_string(seconds);
}

// How long a card may be kept, which depends on why its avatar is not the one asked for.
enum class Keeping {
    AsConfigured,  // the card the fields and the file give: as long as --max-age says
    Briefly,       // the default avatar for a file that is not there yet
    Never,         // an avatar that failed for a reason that may pass: a failed open or read,
                   // a folder or FIFO, a picture still being written
};

void addCaching(Reply& reply, const std::string& tag, Keeping keeping, long long maxAge) {
    reply.add("ETag", tag);
    switch (keeping) {
        case Keeping::AsConfigured:
            reply.add("Cache-Control", publicFor(maxAge));
            break;
        case Keeping::Briefly:
            reply.add("Cache-Control",
                      publicFor(std::min(maxAge, limits::missingAvatarMaxAgeSeconds)));
            break;
        case Keeping::Never:
            reply.add("Cache-Control", "no-store");
            break;
    }
}

pictures::DecodeError readProblem(AvatarRead read) {
    switch (read) {
        case AvatarRead::NotRegularFile:
            return pictures::DecodeError::NotRegularFile;
        case AvatarRead::TooLarge:
            return pictures::DecodeError::FileTooLarge;
        default:
            return pictures::DecodeError::CannotOpen;
    }
}

template <class Work>
QByteArray timed(Metrics& metrics, Work work) {
    const auto start = std::chrono::steady_clock::now();
    QByteArray bytes = work();
    metrics.observeRender(std::chrono::steady_clock::now() - start);
    return bytes;
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether `method` is one of the comma-separated methods of `allow`.
bool allows(std::string_view allow, std::string_view method) {
    while (!allow.empty()) {
        const std::size_t comma = std::min(allow.find(','), allow.size());
        if (allow.substr(0, comma) == method) {
            return true;
        }
        allow.remove_prefix(std::min(comma + 1, allow.size()));
        while (allow.starts_with(' ')) {
            allow.remove_prefix(1);
        }
    }
    return false;
}

// The one address of a card, for a request that spelled it another way.
Reply redirectReply(std::string location, long long maxAge) {
    Reply reply;
    reply.status = 308;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = "the card's address is " + location + '\n';
    reply.add("Location", std::move(location));
    reply.add("Cache-Control", publicFor(maxAge));
    reply.add("X-Content-Type-Options", "nosniff");
    return reply;
}

}  // namespace

struct CardService::Route {
    std::string_view path;  // the whole path, or the start of it when `prefix`
    bool prefix;
    std::string_view name;   // for the metrics
    std::string_view allow;  // the methods, as an Allow header lists them
    Handling (CardService::*handle)(Request&) const;
};

const CardService::Route CardService::routes[] = {
    {"/card.png", false, "card.png", "GET, HEAD", &CardService::pngByQuery},
    {"/card.bmp", false, "card.bmp", "GET, HEAD", &CardService::bmpByQuery},
    {"/card", false, "card", "POST", &CardService::cardByUpload},
    {"/avatar", false, "avatar", "POST", &CardService::avatarUpload},
    {"/sign", false, "sign", "GET, HEAD", &CardService::signedQuery},
    {"/healthz", false, "healthz", "GET, HEAD", &CardService::health},
    {"/metrics", false, "metrics", "GET, HEAD", &CardService::metrics},
    {"/", false, "page", "GET, HEAD", &CardService::page},
    {"/page/", true, "page", "GET, HEAD", &CardService::page},
};

CardService::CardService(const ServerOptions& options, const CardMaker& maker, Metrics& metrics,
                         std::optional<files::FileHandle> avatarFolder,
                         std::optional<UrlSigner> signer)
    : options_(options),
      maker_(maker),
      metrics_(metrics),
      avatarFolder_(std::move(avatarFolder)),
      signer_(std::move(signer)),
      version_(std::string(NAMECARD_VERSION) +
               (options.png == PngEncoding::Fast ? "/png-fast" : "/png-small")),
      pages_(options, maker, signer_ ? &*signer_ : nullptr) {}

Handling CardService::handle(Request& request) const {
    const std::string_view path = request.path();
    for (const Route& route : routes) {
        if (route.prefix ? !path.starts_with(route.path) : path != route.path) {
            continue;
        }
        if (!allows(route.allow, request.method)) {
            Reply reply = errorReply(405, "method not allowed");
            reply.add("Allow", std::string(route.allow));
            return answered(std::string(route.name), std::move(reply));
        }
        return (this->*route.handle)(request);
    }
    return answered("other", errorReply(404, "no such page"));
}

Handling CardService::pngByQuery(Request& request) const {
    return cardByQuery(request, CardFormat::Png);
}

Handling CardService::bmpByQuery(Request& request) const {
    return cardByQuery(request, CardFormat::Bmp);
}

Handling CardService::cardByQuery(const Request& request, CardFormat format) const {
    std::string route(request.path().substr(1));
    ParsedCard parsed = parseCardQuery(request.query());
    if (!parsed.ok()) {
        return answered(std::move(route), errorReply(400, parsed.error));
    }
    // One card, one address: every other spelling is sent to it, so that no cache holds the
    // same card twice and no made-up parameter gets past a cache.
    const std::string canonical = canonicalCardQuery(parsed.fields);
    std::string wanted = canonical;
    if (signer_) {
        if (!parsed.signature) {
            return answered(std::move(route),
                            errorReply(403, "this card's address must be signed (sig=)"));
        }
        if (!signer_->accepts(canonical, *parsed.signature)) {
            return answered(std::move(route),
                            errorReply(403, "the signature does not match the card's address"));
        }
        wanted = canonical + "&sig=" + percentEncode(*parsed.signature);
        if (request.query() != wanted) {
            wanted = canonical + "&sig=" + signer_->sign(canonical);
        }
    }
    if (request.query() != wanted) {
        return answered(std::move(route), redirectReply(std::string(request.path()) + '?' + wanted,
                                                        options_.maxAgeSeconds));
    }

    const long long maxAge = options_.maxAgeSeconds;
    const std::string ifNoneMatch(request.ifNoneMatch);
    if (parsed.fields.avatar.empty()) {
        const std::string tag = cardEntityTag(parsed.fields, format, "default", version_);
        if (!ifNoneMatch.empty() && ifNoneMatchHolds(ifNoneMatch, tag)) {
            Reply reply;
            reply.status = 304;
            addCaching(reply, tag, Keeping::AsConfigured, maxAge);
            return answered(std::move(route), std::move(reply));
        }
        auto render = [this, fields = std::move(parsed.fields), format, tag, maxAge]() {
            const AvatarChoice choice{true, nullptr};
            Reply reply = imageReply(
                timed(metrics_, [&] { return maker_.make(fields, format, choice); }), format);
            addCaching(reply, tag, Keeping::AsConfigured, maxAge);
            return reply;
        };
        return worked(std::move(route), std::move(render), WorkPool::Render);
    }
    if (!avatarFolder_) {
        return answered(std::move(route),
                        errorReply(400, "avatar is not served here (no avatar folder)"));
    }
    // Looking the file up waits on the disk: it is part of the work, not of the I/O thread.
    auto render = [this, fields = std::move(parsed.fields), format, ifNoneMatch, maxAge]() {
        return cardWithFolderAvatar(fields, format, ifNoneMatch, maxAge);
    };
    return worked(std::move(route), std::move(render), WorkPool::Render);
}

Reply CardService::cardWithFolderAvatar(const CardFields& fields, CardFormat format,
                                        const std::string& ifNoneMatch, long long maxAge) const {
    OpenedAvatar file = openAvatar(avatarFolder_->fd(), fields.avatar);
    std::string identity;
    std::string problem;
    Keeping keeping = Keeping::AsConfigured;
    bool useDefault = false;
    switch (file.lookup) {
        case AvatarLookup::Opened:
            identity = fileIdentity(file.info);
            break;
        case AvatarLookup::Missing:
            // As in the window: a name that is not there gives the default avatar.
            identity = "missing";
            problem = "no such file (the default avatar is drawn)";
            useDefault = true;
            keeping = Keeping::Briefly;
            break;
        case AvatarLookup::Outside:
            return errorReply(400, "avatar must not leave the avatar folder");
        case AvatarLookup::Failed:
            identity = "failed";
            problem = maker_.avatarProblem(pictures::DecodeError::CannotOpen) + ": " +
                      std::strerror(file.error);
            keeping = Keeping::Never;
            break;
    }
    const std::string tag = cardEntityTag(fields, format, identity, version_);
    if (keeping != Keeping::Never && !ifNoneMatch.empty() && ifNoneMatchHolds(ifNoneMatch, tag)) {
        Reply reply;
        reply.status = 304;
        addCaching(reply, tag, keeping, maxAge);
        return reply;
    }
    std::optional<raster::Picture> picture;
    if (file.lookup == AvatarLookup::Opened) {
        std::string bytes;
        const AvatarRead read = readAvatar(file, limits::avatarFileBytes, bytes);
        pictures::DecodeResult decoded =
            read == AvatarRead::Read ? maker_.decodeAvatar(fields.templateNumber, asBytes(bytes))
                                     : pictures::decodeFailure(readProblem(read));
        picture = std::move(decoded.picture);
        if (!picture) {
            problem = maker_.avatarProblem(decoded.error);
        } else if (decoded.truncated) {
            problem = maker_.avatarProblem(pictures::DecodeError::Truncated);
        }
        if (read == AvatarRead::NotRegularFile || read == AvatarRead::Failed ||
            decoded.error == pictures::DecodeError::Truncated || decoded.truncated) {
            keeping = Keeping::Never;
        }
    }
    const AvatarChoice choice{useDefault, picture ? &*picture : nullptr};
    Reply reply =
        imageReply(timed(metrics_, [&] { return maker_.make(fields, format, choice); }), format);
    addCaching(reply, tag, keeping, maxAge);
    if (!problem.empty()) {
        reply.add("X-Avatar-Problem", problem);
    }
    return reply;
}

Handling CardService::cardByUpload(Request& request) const {
    // The work keeps the body that the parsed form points into.
    auto body = std::make_shared<const std::string>(std::move(request.body));
    ParsedUpload upload = parseCardUpload(request.contentType, *body);
    if (!upload.card.ok()) {
        return answered("card", errorReply(400, upload.card.error));
    }
    const WorkPool pool = upload.avatar ? WorkPool::Upload : WorkPool::Render;
    auto render = [this, card = std::move(upload.card), avatarBytes = upload.avatar, body]() {
        std::optional<raster::Picture> picture;
        if (avatarBytes) {
            pictures::DecodeResult decoded =
                maker_.decodeAvatar(card.fields.templateNumber, asBytes(*avatarBytes));
            if (!decoded.picture) {
                return errorReply(
                    422, "the avatar gives no picture: " + maker_.avatarProblem(decoded.error));
            }
            picture = std::move(decoded.picture);
        }
        const AvatarChoice choice{!picture, picture ? &*picture : nullptr};
        Reply reply = imageReply(
            timed(metrics_, [&] { return maker_.make(card.fields, card.format, choice); }),
            card.format);
        reply.add("Cache-Control", "no-store");
        return reply;
    };
    return worked("card", std::move(render), pool);
}

Handling CardService::avatarUpload(Request& request) const {
    return pages_.avatarUpload(request);
}

Handling CardService::page(Request& request) const {
    return answered("page", pages_.file(request.path(), request.ifNoneMatch));
}

Handling CardService::signedQuery(Request& request) const {
    if (!signer_) {
        return answered("sign", errorReply(404, "card addresses are not signed here"));
    }
    ParsedCard parsed = parseCardQuery(request.query());
    if (!parsed.ok()) {
        return answered("sign", errorReply(400, parsed.error));
    }
    const std::string canonical = canonicalCardQuery(parsed.fields);
    Reply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = canonical + "&sig=" + signer_->sign(canonical);
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    return answered("sign", std::move(reply));
}

Handling CardService::health(Request&) const {
    Reply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = "ok\n";
    reply.add("Cache-Control", "no-store");
    return answered("healthz", std::move(reply));
}

Handling CardService::metrics(Request&) const {
    Reply reply;
    reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
    reply.body = metrics_.text();
    reply.add("Cache-Control", "no-store");
    return answered("metrics", std::move(reply));
}

}  // namespace server
