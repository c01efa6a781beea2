/*
 * Parses multipart/form-data bodies for the card upload. formBoundary takes the boundary parameter
 * from Content-Type through parseHeaderValue; parseMultipart then walks the body from delimiter to
 * delimiter, reads each part's header block with readPartHeaders and keeps each part's body as a
 * view into the given body. A malformed piece stops parsing with a message in ParsedForm::error;
 * parts read before it stay in parts.
 */
#include "server/request/Multipart.h"

#include <algorithm>
#include <utility>

#include "server/request/HeaderText.h"

namespace server {

namespace {

constexpr std::string_view lineEnd = "\r\n";
// The longest boundary formBoundary accepts; longer gives none.
constexpr std::size_t maxBoundaryLength = 70;

// ASCII only, independent of the locale: header names and tokens are compared this way.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// A header's value: a token up to the first ';', then name=value parameters, each value a
// token or a quoted string (with backslash escapes). None when the text breaks that grammar.
struct HeaderValue {
    std::string_view token;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// Enters with at on the opening quote and leaves it just past the closing one; a backslash takes
// the next character as is, so "a\"b" gives a"b. A missing closing quote or a final backslash
// gives none.
std::optional<std::string> quotedString(std::string_view text, std::size_t& at) {
    std::string value;
    for (++at; at < text.size(); ++at) {
        char c = text[at];
        if (c == '"') {
            ++at;
            return value;
        }
        if (c == '\\') {
            if (++at == text.size()) {
                return std::nullopt;
            }
            c = text[at];
        }
        value.push_back(c);
    }
    return std::nullopt;
}

std::optional<HeaderValue> parseHeaderValue(std::string_view text) {
    HeaderValue value;
    // The token is everything before the first ';', trimmed, or the whole text when there is none.
    std::size_t at = std::min(text.find(';'), text.size());
    value.token = trimmed(text.substr(0, at));
    while (at < text.size()) {
        ++at;  // past ';'
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos) {
            // Only white space after a ';' is allowed; any other parameter without '=' rejects the
            // whole header.
            if (trimmed(text.substr(at)).empty()) {
                break;  // a trailing ';'
            }
            return std::nullopt;
        }
        std::string name(trimmed(text.substr(at, equals - at)));
        // Names are lower-cased so "Name" and "NAME" match parameterNamed's lookups; values keep
        // their case.
        std::transform(name.begin(), name.end(), name.begin(), lower);
        at = equals + 1;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        std::string parameter;
        if (at < text.size() && text[at] == '"') {
            auto quoted = quotedString(text, at);
            if (!quoted) {
                return std::nullopt;
            }
            parameter = std::move(*quoted);
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
                ++at;
            }
            // After a quoted value only white space may come before the next ';' or the end.
            if (at < text.size() && text[at] != ';') {
                return std::nullopt;
            }
        } else {
            // An unquoted value runs to the next ';' and is trimmed; at stops on that ';', which
            // the loop's ++at skips.
            const std::size_t end = std::min(text.find(';', at), text.size());
            parameter = std::string(trimmed(text.substr(at, end - at)));
            at = end;
        }
        value.parameters.emplace_back(std::move(name), std::move(parameter));
    }
    return value;
}

// The first match wins; a repeated parameter's later values are ignored.
const std::string* parameterNamed(const HeaderValue& value, std::string_view name) {
    for (const auto& [key, parameter] : value.parameters) {
        if (key == name) {
            return &parameter;
        }
    }
    return nullptr;
}

// The part's name and whether it is a file, from its header block (lines without the blank
// line that ends it).
std::optional<std::string> readPartHeaders(std::string_view block, FormPart& part) {
    bool named = false;
    std::size_t start = 0;
    while (start < block.size()) {
        // The last line may lack its CRLF, as the caller's block ends before the blank line's.
        const std::size_t end = std::min(block.find(lineEnd, start), block.size());
        const std::string_view line = block.substr(start, end - start);
        start = end + lineEnd.size();
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return "a form part has a header line without a colon";
        }
        // Other headers, such as a file part's Content-Type, are skipped.
        if (!equalsIgnoringCase(trimmed(line.substr(0, colon)), "content-disposition")) {
            continue;
        }
        const auto value = parseHeaderValue(line.substr(colon + 1));
        if (!value || !equalsIgnoringCase(value->token, "form-data")) {
            return "a form part's Content-Disposition is not form-data";
        }
        const std::string* name = parameterNamed(*value, "name");
        if (!name) {
            return "a form part has no name";
        }
        part.name = *name;
        // filename="" still makes the part a file.
        part.isFile = parameterNamed(*value, "filename") != nullptr;
        named = true;
    }
    // An empty block, a part with no headers, fails here; with several Content-Disposition lines
    // the last one wins.
    if (!named) {
        return "a form part has no Content-Disposition";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> formBoundary(std::string_view contentType) {
    const auto value = parseHeaderValue(contentType);
    if (!value || !equalsIgnoringCase(value->token, "multipart/form-data")) {
        return std::nullopt;
    }
    const std::string* boundary = parameterNamed(*value, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > maxBoundaryLength) {
        return std::nullopt;
    }
    return *boundary;
}

ParsedForm parseMultipart(std::string_view body, std::string_view boundary) {
    ParsedForm form;
    const std::string delimiter = "--" + std::string(boundary);
    const std::string nextDelimiter = std::string(lineEnd) + delimiter;
    std::size_t at = 0;
    if (body.substr(0, delimiter.size()) != delimiter) {
        // A preamble before the first boundary is allowed, and ignored.
        at = body.find(nextDelimiter);
        if (at == std::string_view::npos) {
            form.error = "the form has no boundary line";
            return form;
        }
        // Leaves at on the delimiter itself, so both paths then step over it the same way.
        at += lineEnd.size();
    }
    at += delimiter.size();
    while (true) {
        // Right after a delimiter, "--" closes the form; otherwise the delimiter line must end in
        // CRLF.
        if (body.substr(at, 2) == "--") {
            return form;  // the closing delimiter; an epilogue after it is ignored
        }
        // White space is allowed between a boundary and its CRLF.
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) {
            ++at;
        }
        if (body.substr(at, lineEnd.size()) != lineEnd) {
            form.error = "a boundary line of the form does not end where it should";
            return form;
        }
        at += lineEnd.size();
        // Checked before a part is read, so at most maxFormParts parts are kept and one more is an
        // error.
        if (form.parts.size() == maxFormParts) {
            form.error = "the form has more than " + std::to_string(maxFormParts) + " parts";
            return form;
        }
        // The header block ends with an empty line; a part with no headers starts with it.
        std::size_t headersEnd = at;
        // The search stops maxPartHeaderBytes + 4 bytes past at, so the CRLFCRLF may sit right at
        // the limit and an endless header block is not scanned to the end of the body.
        if (body.substr(at, lineEnd.size()) != lineEnd) {
            headersEnd = body.substr(0, std::min(body.size(), at + maxPartHeaderBytes + 4))
                             .find("\r\n\r\n", at);
            if (headersEnd == std::string_view::npos) {
                form.error = "a form part's headers are too long or never end";
                return form;
            }
            // The block keeps the last header's CRLF: headers "a: b" at 100 give CRLFCRLF at 104,
            // block [100, 106), content from 108.
            headersEnd += lineEnd.size();
        }
        FormPart part;
        if (auto problem = readPartHeaders(body.substr(at, headersEnd - at), part)) {
            form.error = std::move(*problem);
            return form;
        }
        const std::size_t contentStart = headersEnd + lineEnd.size();
        // The CRLF before a delimiter belongs to the delimiter, not to the part's body.
        const std::size_t contentEnd = body.find(nextDelimiter, contentStart);
        if (contentEnd == std::string_view::npos) {
            form.error = "the form ends before its closing boundary";
            return form;
        }
        part.body = body.substr(contentStart, contentEnd - contentStart);
        form.parts.push_back(std::move(part));
        // at is now just past the delimiter, where the loop looks for "--" or CRLF.
        at = contentEnd + nextDelimiter.size();
    }
}

}  // namespace server
