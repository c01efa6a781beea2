// libFuzzer entry for an avatar upload as the card service takes it: the body of a
// multipart/form-data request, read by the service's multipart reader, and every part named
// "avatar" decoded under the service's caps (a 90 x 90 box, 25 megapixels). The boundary is
// the first line of the body, less its leading "--", as a browser's body begins.
// Besides what the sanitizers catch, a crash is: an Internal error, a picture that breaks its
// own shape, a picture over the pixel budget, or a part that points outside the body.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pictures/decoders/LoadPicture.h"
#include "server/request/Multipart.h"

namespace {

constexpr std::uint64_t maxAvatarPixels = 25'000'000;
constexpr pictures::DrawnSize avatarBox{90, 90};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "avatar upload: %s\n", what);
    std::abort();
}

void check(const pictures::DecodeResult& result) {
    if (result.error == pictures::DecodeError::Internal) {
        fail("the decoder reported an internal error");
    }
    if (!result.picture) {
        if (result.error == pictures::DecodeError::Ok || result.truncated) {
            fail("no picture, yet no reason or a truncated mark");
        }
        return;
    }
    const raster::Picture& picture = *result.picture;
    const auto pixels =
        static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height);
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != pixels ||
        result.error != pictures::DecodeError::Ok) {
        fail("the decoder returned an inconsistent picture");
    }
    if (pixels > maxAvatarPixels) {
        fail("a picture over the pixel budget was made");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string_view firstLine = body.substr(0, body.find('\n'));
    if (!firstLine.empty() && firstLine.back() == '\r') {
        firstLine.remove_suffix(1);
    }
    if (firstLine.substr(0, 2) != "--") {
        return 0;
    }
    const std::string contentType =
        "multipart/form-data; boundary=" + std::string(firstLine.substr(2));
    const std::optional<std::string> boundary = server::formBoundary(contentType);
    if (!boundary) {
        return 0;
    }
    const server::ParsedForm form = server::parseMultipart(body, *boundary);
    for (const server::FormPart& part : form.parts) {
        if (!part.body.empty() &&
            (part.body.data() < body.data() ||
             part.body.data() + part.body.size() > body.data() + body.size())) {
            fail("a part's bytes lie outside the body");
        }
        if (part.name != "avatar") {
            continue;
        }
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(part.body.data()), part.body.size());
        check(pictures::decodeBytes(bytes, avatarBox, maxAvatarPixels));
    }
    return 0;
}
