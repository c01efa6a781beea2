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

// Avatars in the forum's folder are small pictures; a larger file is not read.
constexpr std::size_t maxAvatarFileBytes = 32 * 1024 * 1024;

const char* mediaType(CardFormat format) {
    return format == CardFormat::Png ? "image/png" : "image/bmp";
}

std::string decodeProblem(pictures::DecodeError error) {
    return std::string(pictures::decodeErrorMessage(error)) + " (" +
           std::string(pictures::decodeErrorName(error)) + ")";
}

Reply imageReply(QByteArray bytes, CardFormat format) {
    Reply reply;
    reply.contentType = mediaType(format);
    reply.body.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    reply.add("X-Content-Type-Options", "nosniff");
    return reply;
}

void addCaching(Reply& reply, const std::string& tag, long long maxAge) {
    reply.add("ETag", tag);
    reply.add("Cache-Control", "public, max-age=" + std::to_string(maxAge));
}

// What a card's avatar is when its name is looked up in the avatar folder.
struct FolderAvatar {
    std::shared_ptr<OpenedAvatar> file;  // opened: read and decoded by the render
    std::string identity;                // for the cache tag
    std::string problem;                 // why it draws the default avatar or none
    bool useDefault = false;
};

FolderAvatar lookUpAvatar(int folder, const std::string& name, std::string& refusal) {
    FolderAvatar avatar;
    avatar.file = std::make_shared<OpenedAvatar>(openAvatar(folder, name));
    switch (avatar.file->lookup) {
        case AvatarLookup::Opened:
            avatar.identity = fileIdentity(avatar.file->info);
            break;
        case AvatarLookup::Missing:
            // As in the window: a name that is not there gives the default avatar.
            avatar.identity = "missing";
            avatar.problem = "no such file (the default avatar is drawn)";
            avatar.useDefault = true;
            avatar.file.reset();
            break;
        case AvatarLookup::Outside:
            refusal = "avatar must not leave the avatar folder";
            break;
        case AvatarLookup::Failed:
            avatar.identity = "failed";
            avatar.problem = decodeProblem(pictures::DecodeError::CannotOpen) + ": " +
                             std::strerror(avatar.file->error);
            avatar.file.reset();
            break;
    }
    return avatar;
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

Handling answered(std::string route, Reply reply) {
    return {std::move(route), std::move(reply), {}};
}

Handling methodNotAllowed(std::string route, const char* allowed) {
    Reply reply = errorReply(405, "method not allowed");
    reply.add("Allow", allowed);
    return answered(std::move(route), std::move(reply));
}

}  // namespace

CardService::CardService(const ServerOptions& options, const CardMaker& maker, Metrics& metrics,
                         std::optional<UniqueFd> avatarFolder)
    : options_(options),
      maker_(maker),
      metrics_(metrics),
      avatarFolder_(std::move(avatarFolder)),
      version_(std::string(NAMECARD_VERSION) +
               (options.png == PngEncoding::Fast ? "/png-fast" : "/png-small")),
      pages_(options, maker) {}

Handling CardService::handle(const RequestView& request) const {
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const bool readOnly = request.method == "GET" || request.method == "HEAD";
    if (path == "/card.png" || path == "/card.bmp") {
        std::string route(path.substr(1));
        if (!readOnly) {
            return methodNotAllowed(std::move(route), "GET, HEAD");
        }
        return cardByQuery(request, std::move(route),
                           path == "/card.png" ? CardFormat::Png : CardFormat::Bmp);
    }
    if (path == "/card") {
        if (request.method != "POST") {
            return methodNotAllowed("card", "POST");
        }
        return cardByUpload(request);
    }
    if (path == "/healthz" || path == "/metrics") {
        std::string route(path.substr(1));
        if (!readOnly) {
            return methodNotAllowed(std::move(route), "GET, HEAD");
        }
        Reply reply = errorReply(200, "ok");
        if (path == "/metrics") {
            reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
            reply.body = metrics_.text();
        }
        return answered(std::move(route), std::move(reply));
    }
    if (std::optional<Handling> page = pages_.handle(request)) {
        return std::move(*page);
    }
    return answered("other", errorReply(404, "no such page"));
}

Handling CardService::cardByQuery(const RequestView& request, std::string route,
                                  CardFormat format) const {
    const std::size_t question = request.target.find('?');
    ParsedCard parsed =
        parseCardQuery(question == std::string_view::npos ? std::string_view()
                                                          : request.target.substr(question + 1));
    if (!parsed.ok()) {
        return answered(std::move(route), errorReply(400, parsed.error));
    }
    FolderAvatar avatar{nullptr, "default", {}, true};
    if (!parsed.fields.avatar.empty()) {
        if (!avatarFolder_) {
            return answered(std::move(route),
                            errorReply(400, "avatar is not served here (no avatar folder)"));
        }
        std::string refusal;
        avatar = lookUpAvatar(avatarFolder_->get(), parsed.fields.avatar, refusal);
        if (!refusal.empty()) {
            return answered(std::move(route), errorReply(400, refusal));
        }
    }
    const std::string tag = cardEntityTag(parsed.fields, format, avatar.identity, version_);
    if (!request.ifNoneMatch.empty() && ifNoneMatchHolds(request.ifNoneMatch, tag)) {
        Reply reply;
        reply.status = 304;
        addCaching(reply, tag, options_.maxAgeSeconds);
        return answered(std::move(route), std::move(reply));
    }
    const long long maxAge = options_.maxAgeSeconds;
    auto render = [this, fields = std::move(parsed.fields), format, avatar, tag, maxAge]() {
        std::string problem = avatar.problem;
        std::optional<raster::Picture> picture;
        if (avatar.file) {
            std::string bytes;
            const AvatarRead read = readAvatar(*avatar.file, maxAvatarFileBytes, bytes);
            pictures::DecodeResult decoded =
                read == AvatarRead::Read
                    ? maker_.decodeAvatar(fields.templateNumber, asBytes(bytes))
                    : pictures::decodeFailure(readProblem(read));
            picture = std::move(decoded.picture);
            if (!picture) {
                problem = decodeProblem(decoded.error);
            }
        }
        const AvatarChoice choice{avatar.useDefault, picture ? &*picture : nullptr};
        Reply reply = imageReply(
            timed(metrics_, [&] { return maker_.make(fields, format, choice); }), format);
        addCaching(reply, tag, maxAge);
        if (!problem.empty()) {
            reply.add("X-Avatar-Problem", problem);
        }
        return reply;
    };
    return {std::move(route), std::nullopt, std::move(render)};
}

Handling CardService::cardByUpload(const RequestView& request) const {
    ParsedUpload upload = parseCardUpload(request.contentType, request.body);
    if (!upload.card.ok()) {
        return answered("card", errorReply(400, upload.card.error));
    }
    // The body outlives the render: the session keeps its request until the answer is sent.
    auto render = [this, card = std::move(upload.card), avatarBytes = upload.avatar]() {
        std::optional<raster::Picture> picture;
        if (avatarBytes) {
            pictures::DecodeResult decoded =
                maker_.decodeAvatar(card.fields.templateNumber, asBytes(*avatarBytes));
            if (!decoded.picture) {
                return errorReply(422,
                                  "the avatar gives no picture: " + decodeProblem(decoded.error));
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
    return {"card", std::nullopt, std::move(render)};
}

}  // namespace server
