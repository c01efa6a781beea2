// Signed card addresses: with a key, the service draws only the cards whose address carries
// sig=, an HMAC of the card's one canonical query, so that nobody but the forum (and the page,
// which asks the service) can make the service draw a card no cache has seen.
#pragma once

#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class UrlSigner {
  public:
    // Keys shorter than this are refused: the signature is only as strong as its key.
    static constexpr qsizetype minKeyBytes = 16;

    // The keys of a file: one per non-empty line, trailing blanks and CR removed. The first one
    // signs; all of them are accepted, so that a new key can be put first while the addresses
    // signed with the old one are still out there. None, and why in `error`, when the file
    // cannot be read or holds no usable key.
    static std::optional<UrlSigner> fromKeyFile(const std::string& path, std::string& error);

    explicit UrlSigner(std::vector<QByteArray> keys);

    // HMAC-SHA256 of `canonicalQuery` with the first key, base64url without padding.
    std::string sign(std::string_view canonicalQuery) const;

    // Whether `signature` is the signature of `canonicalQuery` with any of the keys.
    bool accepts(std::string_view canonicalQuery, std::string_view signature) const;

  private:
    std::vector<QByteArray> keys_;
};

}  // namespace server
