// multipart/form-data (RFC 7578), the body of a form that uploads a file: only what a card
// needs, every read checked against the end of the body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Limits.h"

namespace server {

inline constexpr std::size_t maxFormParts = limits::formParts;
inline constexpr std::size_t maxPartHeaderBytes = limits::partHeaderBytes;

struct FormPart {
    std::string name;
    bool isFile = false;    // its Content-Disposition names a file, even an empty name
    std::string_view body;  // into the body given to parseMultipart
};

struct ParsedForm {
    std::vector<FormPart> parts;
    std::string error;  // empty when the body is a whole form

    bool ok() const { return error.empty(); }
};

// The boundary of a Content-Type header "multipart/form-data; boundary=...", or none when the
// header names another type or no usable boundary (1 to 70 characters).
std::optional<std::string> formBoundary(std::string_view contentType);

ParsedForm parseMultipart(std::string_view body, std::string_view boundary);

}  // namespace server
