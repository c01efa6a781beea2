// The query string of GET /card.png and /card.bmp: name=value pairs, percent-encoded, as a
// browser or a forum's template writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/request/CardFields.h"

namespace server {

// `text` with each %XX replaced by its byte and, when `plusIsSpace`, each + by a space (the
// form encoding browsers use in queries); none when a % is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

struct ParsedCard {
    CardFields fields;
    CardFormat format = CardFormat::Png;
    std::string error;  // empty when the request may make a card

    bool ok() const { return error.empty(); }
};

// The card's fields from a query (the part after '?', without it). A field given twice, a bad
// escape or a bad value is an error; unknown names are ignored.
ParsedCard parseCardQuery(std::string_view query);

}  // namespace server
