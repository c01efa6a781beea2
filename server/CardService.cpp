#include "server/CardService.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "paint/FontChain.h"
#include "pictures/decoders/DecodeError.h"
#include "server/CardFileName.h"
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

// A folder avatar as a card draws it: looked up first (which tells the cache tag and how long
// the card may be kept), then read and decoded.
struct FolderAvatar {
    OpenedAvatar file;
    std::string identity;  // of the file, for the cache tag
    Problem problem;       // none: the file gives its picture
    Keeping keeping = Keeping::AsConfigured;
    bool useDefault = false;
    std::optional<raster::Picture> picture;

    AvatarChoice choice() const { return {useDefault, picture ? &*picture : nullptr}; }
};

FolderAvatar lookUpFolderAvatar(int folder, const std::string& path, const CardMaker& maker) {
    FolderAvatar avatar;
    avatar.file = openAvatar(folder, path);
    switch (avatar.file.lookup) {
        case AvatarLookup::Opened:
            avatar.identity = fileIdentity(avatar.file.info);
            break;
        case AvatarLookup::Missing:
            // As in the window: a name that is not there gives the default avatar.
            avatar.identity = "missing";
            avatar.problem =
                problem("avatar-missing", "no such file (the default avatar is drawn)", "avatar");
            avatar.useDefault = true;
            avatar.keeping = Keeping::Briefly;
            break;
        case AvatarLookup::Outside:
            avatar.problem =
                problem("avatar-path-outside", "avatar must not leave the avatar folder", "avatar");
            break;
        case AvatarLookup::Failed:
            avatar.identity = "failed";
            avatar.problem = maker.avatarProblem(pictures::DecodeError::CannotOpen);
            avatar.problem.reason += std::string(": ") + std::strerror(avatar.file.error);
            avatar.keeping = Keeping::Never;
            break;
    }
    return avatar;
}

void readFolderAvatar(FolderAvatar& avatar, int templateNumber, const CardMaker& maker) {
    if (avatar.file.lookup != AvatarLookup::Opened) {
        return;
    }
    std::string bytes;
    const AvatarRead read = readAvatar(avatar.file, limits::avatarFileBytes, bytes);
    pictures::DecodeResult decoded = read == AvatarRead::Read
                                         ? maker.decodeAvatar(templateNumber, asBytes(bytes))
                                         : pictures::decodeFailure(readProblem(read));
    avatar.picture = std::move(decoded.picture);
    if (!avatar.picture) {
        avatar.problem = maker.avatarProblem(decoded.error);
    } else if (decoded.truncated) {
        avatar.problem = maker.avatarProblem(pictures::DecodeError::Truncated);
    }
    if (read == AvatarRead::NotRegularFile || read == AvatarRead::Failed ||
        decoded.error == pictures::DecodeError::Truncated || decoded.truncated) {
        avatar.keeping = Keeping::Never;
    }
}

// Why the card has not the avatar asked for, in English and as a code.
void addAvatarProblem(Reply& reply, const Problem& problem) {
    if (!problem.none()) {
        reply.add("X-Avatar-Problem", problem.reason);
        addProblem(reply, problem);
    }
}

Problem noAvatarFolder() {
    return problem("avatar-folder-none", "avatar is not served here (no avatar folder)", "avatar");
}

// Whether the form is the page's own, sent by a browser without script: it says so in a hidden
// field, and is answered with a download or a page in Chinese instead of plain text.
bool answersWithPages(const ParsedForm& form) {
    for (const FormPart& part : form.parts) {
        if (part.name == "answer" && part.body == "page") {
            return true;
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
      // A card's tag stands for its pixels: the same fields drawn by another version, another
      // chain of fonts or another PNG encoder get another tag.
      version_(std::string(NAMECARD_VERSION) + "/" + paint::fontChainRevision +
               (options.png == PngEncoding::Fast ? "/png-fast" : "/png-small")),
      pages_(options, maker, signer_ ? &*signer_ : nullptr) {}

Handling CardService::handle(Request& request) const {
    const std::string_view path = request.path();
    for (const Route& route : routes) {
        if (route.prefix ? !path.starts_with(route.path) : path != route.path) {
            continue;
        }
        if (!allows(route.allow, request.method)) {
            Reply reply = errorReply(405, "method-not-allowed", "method not allowed");
            reply.add("Allow", std::string(route.allow));
            return answered(std::string(route.name), std::move(reply));
        }
        return (this->*route.handle)(request);
    }
    return answered("other", errorReply(404, "not-found", "no such page"));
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
        return answered(std::move(route), errorReply(400, parsed.problem));
    }
    // One card, one address: every other spelling is sent to it, so that no cache holds the
    // same card twice and no made-up parameter gets past a cache.
    const std::string canonical = canonicalCardQuery(parsed.fields);
    std::string wanted = canonical;
    if (signer_) {
        if (!parsed.signature) {
            return answered(
                std::move(route),
                errorReply(403, "address-unsigned", "this card's address must be signed (sig=)"));
        }
        if (!signer_->accepts(canonical, *parsed.signature)) {
            return answered(std::move(route),
                            errorReply(403, "address-signature-mismatch",
                                       "the signature does not match the card's address"));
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
        return answered(std::move(route), errorReply(400, noAvatarFolder()));
    }
    // Looking the file up waits on the disk: it is part of the work, not of the I/O thread.
    auto render = [this, fields = std::move(parsed.fields), format, ifNoneMatch, maxAge]() {
        return cardWithFolderAvatar(fields, format, ifNoneMatch, maxAge);
    };
    return worked(std::move(route), std::move(render), WorkPool::Render);
}

Reply CardService::cardWithFolderAvatar(const CardFields& fields, CardFormat format,
                                        const std::string& ifNoneMatch, long long maxAge) const {
    FolderAvatar avatar = lookUpFolderAvatar(avatarFolder_->fd(), fields.avatar, maker_);
    if (avatar.file.lookup == AvatarLookup::Outside) {
        return errorReply(400, avatar.problem);
    }
    const std::string tag = cardEntityTag(fields, format, avatar.identity, version_);
    if (avatar.keeping != Keeping::Never && !ifNoneMatch.empty() &&
        ifNoneMatchHolds(ifNoneMatch, tag)) {
        Reply reply;
        reply.status = 304;
        addCaching(reply, tag, avatar.keeping, maxAge);
        return reply;
    }
    readFolderAvatar(avatar, fields.templateNumber, maker_);
    Reply reply = imageReply(
        timed(metrics_, [&] { return maker_.make(fields, format, avatar.choice()); }), format);
    addCaching(reply, tag, avatar.keeping, maxAge);
    addAvatarProblem(reply, avatar.problem);
    return reply;
}

Handling CardService::cardByUpload(Request& request) const {
    // The work keeps the body that the parsed form points into.
    auto body = std::make_shared<const std::string>(std::move(request.body));
    auto form = std::make_shared<ParsedForm>();
    ParsedUpload upload;
    if (const auto boundary = formBoundary(request.contentType)) {
        *form = parseMultipart(*body, *boundary);
        upload = parseCardForm(*form);
    } else {
        upload = parseCardUpload(request.contentType, *body);
    }
    // The page's plain form (a browser without script) is answered with pages; any other
    // client with plain text.
    const bool asPage = form->ok() && answersWithPages(*form);
    if (!upload.card.ok()) {
        return answered("card", refusedUpload(400, upload.card.problem, *form, asPage));
    }
    const bool fromFolder = !upload.card.fields.avatar.empty();
    if (fromFolder && !avatarFolder_) {
        return answered("card", refusedUpload(400, noAvatarFolder(), *form, asPage));
    }
    // A path in the avatar folder wins over an uploaded file, as on the page.
    const WorkPool pool = upload.avatar && !fromFolder ? WorkPool::Upload : WorkPool::Render;
    auto render = [this, card = std::move(upload.card), avatarBytes = upload.avatar, body, form,
                   asPage, fromFolder]() {
        std::optional<raster::Picture> picture;
        Problem avatarProblem;
        bool useDefault = true;
        if (fromFolder) {
            FolderAvatar avatar =
                lookUpFolderAvatar(avatarFolder_->fd(), card.fields.avatar, maker_);
            if (avatar.file.lookup == AvatarLookup::Outside) {
                return refusedUpload(400, avatar.problem, *form, asPage);
            }
            readFolderAvatar(avatar, card.fields.templateNumber, maker_);
            picture = std::move(avatar.picture);
            avatarProblem = std::move(avatar.problem);
            useDefault = avatar.useDefault;
        } else if (avatarBytes) {
            pictures::DecodeResult decoded =
                maker_.decodeAvatar(card.fields.templateNumber, asBytes(*avatarBytes));
            if (!decoded.picture) {
                return refusedUpload(422, maker_.noPicture(decoded.error), *form, asPage);
            }
            picture = std::move(decoded.picture);
            useDefault = false;
        }
        const AvatarChoice choice{useDefault, picture ? &*picture : nullptr};
        Reply reply = imageReply(
            timed(metrics_, [&] { return maker_.make(card.fields, card.format, choice); }),
            card.format);
        reply.add("Cache-Control", "no-store");
        reply.add("Content-Disposition", cardDisposition(card.fields.texts[0], card.format));
        addAvatarProblem(reply, avatarProblem);
        return reply;
    };
    return worked("card", std::move(render), pool);
}

Reply CardService::refusedUnread(std::string_view method, std::string_view path,
                                 std::string_view accept, int status, Reply plain) const {
    if (method != "POST" || path != "/card" || accept.find("text/html") == std::string_view::npos) {
        return plain;
    }
    Problem problem;
    for (const auto& [name, value] : plain.headers) {
        if (name == problemHeader) {
            problem.code = value;
        }
    }
    problem.reason = plain.body;
    Reply page = pages_.refusedUnreadForm(status, problem);
    for (auto& header : plain.headers) {
        if (header.first == "Retry-After") {
            page.add(header.first, header.second);
        }
    }
    return page;
}

Reply CardService::refusedUpload(int status, const Problem& problem, const ParsedForm& form,
                                 bool asPage) const {
    return asPage ? pages_.refusedForm(status, problem, form) : errorReply(status, problem);
}

Handling CardService::avatarUpload(Request& request) const {
    return pages_.avatarUpload(request);
}

Handling CardService::page(Request& request) const {
    return answered("page", pages_.file(request.path(), request.ifNoneMatch));
}

Handling CardService::signedQuery(Request& request) const {
    if (!signer_) {
        return answered("sign",
                        errorReply(404, "signing-off", "card addresses are not signed here"));
    }
    ParsedCard parsed = parseCardQuery(request.query());
    if (!parsed.ok()) {
        return answered("sign", errorReply(400, parsed.problem));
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
