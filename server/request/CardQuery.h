// The query string of GET /card.png and /card.bmp: name=value pairs, percent-encoded, as a
// browser or a forum's template writes them, and the one spelling of each card that caches key
// on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/request/CardFields.h"

namespace server {

// `text` with each %XX replaced by its byte and, when `plusIsSpace`, each + by a space (the
// form encoding browsers use in queries); none when a % is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// `bytes` with every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~), and '/' when
// `keepSlash`, written as %XX with upper-case hex.
std::string percentEncode(std::string_view bytes, bool keepSlash = false);

struct ParsedCard {
    CardFields fields;
    CardFormat format = CardFormat::Png;
    std::optional<std::string> signature;  // the query's sig=, as given
    Problem problem;                       // none when the request may make a card

    bool ok() const { return problem.none(); }
};

// `name` when it is one of the names a card's request may hold (the rows, template, avatar,
// avatar-path, format, sig), else empty: a name fit to be echoed in a header.
std::string givenName(std::string_view name);

// The card's fields from a query (the part after '?', without it). A name that is not a card
// field or sig, a field given twice, a bad escape or a bad value is an error: each extra name
// would be one more address for the same card, and so one more miss in every cache.
ParsedCard parseCardQuery(std::string_view query);

// The one query that stands for `fields`: the rows in the card's order, then template (always),
// then avatar; empty rows left out; each value percentEncode'd (the avatar keeping its '/').
std::string canonicalCardQuery(const CardFields& fields);

}  // namespace server
