// The body of POST /card: the card's fields, `format`, and an optional avatar file, as a page's
// upload form sends them.
#pragma once

#include <optional>
#include <string_view>

#include "server/request/CardQuery.h"
#include "server/request/Multipart.h"

namespace server {

struct ParsedUpload {
    ParsedCard card;                         // card.fields.avatar: the form's avatar-path
    std::optional<std::string_view> avatar;  // the uploaded file's bytes; none: default avatar
};

// From the form's parts. Text fields are checked as in a query; `avatar` is the uploaded file
// (a file part with no bytes is a form where no file was chosen) and `avatar-path` a path in
// the avatar folder, checked as a query's `avatar`; a field given twice is an error.
ParsedUpload parseCardForm(const ParsedForm& form);

// Both steps from the request's Content-Type and body.
ParsedUpload parseCardUpload(std::string_view contentType, std::string_view body);

}  // namespace server
