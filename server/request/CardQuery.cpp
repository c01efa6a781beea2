/*
 * Reads and writes the query of a card request. parseCardQuery splits on '&' and then '=', decodes
 * both halves with percentDecode (plus as space) and hands each pair to setCardField, keeping sig
 * aside; it rejects unknown names and repeats. canonicalCardQuery writes the one spelling back
 * with percentEncode, and givenName limits which names may be echoed.
 */
#include "server/request/CardQuery.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

// Either case of hex digit is accepted; -1 marks anything else, which percentDecode turns into a
// bad escape.
int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The set percentEncode leaves bare; every other byte, including any byte of 0x80 and up, is
// escaped.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// '&' goes only between pairs, so the result never starts or ends with one; the name is written
// unescaped, as every caller passes a fixed field name.
void appendPair(std::string& query, std::string_view name, std::string_view value,
                bool keepSlash = false) {
    if (!query.empty()) {
        query += '&';
    }
    query.append(name).append("=").append(percentEncode(value, keepSlash));
}

}  // namespace

std::string givenName(std::string_view name) {
    for (const std::string_view known : textFieldNames) {
        if (name == known) {
            return std::string(known);
        }
    }
    // Returns a copy of the matched constant, so only an exact known name is ever echoed, never
    // the request's own bytes.
    for (const std::string_view known : {"template", "avatar", "avatar-path", "format", "sig"}) {
        if (name == known) {
            return std::string(known);
        }
    }
    return {};
}

std::string percentEncode(std::string_view bytes, bool keepSlash) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    // Worst case is three output bytes per input byte, when every byte needs escaping.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) || (keepSlash && byte == '/')) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High nibble first: a space, 0x20, becomes "%20".
            out.push_back(hexDigits[byte >> 4]);
            out.push_back(hexDigits[byte & 0x0F]);
        }
    }
    return out;
}

std::string canonicalCardQuery(const CardFields& fields) {
    std::string query;
    // Rows in card order, empty rows skipped, template always: nickname "Ann B" with template 2
    // gives "nickname=Ann%20B&template=2".
    for (std::size_t row = 0; row < fields.texts.size(); ++row) {
        if (!fields.texts[row].empty()) {
            appendPair(query, textFieldNames[row], fields.texts[row]);
        }
    }
    appendPair(query, "template", std::to_string(fields.templateNumber));
    if (!fields.avatar.empty()) {
        appendPair(query, "avatar", fields.avatar, true);
    }
    return query;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%') {
            // A '%' needs two more characters after it: "%4" at the end of the text gives none.
            if (text.size() - at < 3) {
                return std::nullopt;
            }
            const int high = hexValue(text[at + 1]);
            const int low = hexValue(text[at + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's ++at then passes the escape. A decoded %2B stays
            // '+', as only a literal '+' becomes a space.
            at += 2;
        } else {
            out.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return out;
}

ParsedCard parseCardQuery(std::string_view query) {
    ParsedCard parsed;
    std::set<std::string, std::less<>> seen;
    std::size_t start = 0;
    while (start < query.size()) {
        // When no '&' remains, find gives npos and min clamps end to the query's end; start then
        // passes the end and the loop stops. "a&&b" or a trailing '&' yields empty pairs, skipped
        // below.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            continue;
        }
        // A pair without '=' is all name with an empty value; clamping equals + 1 keeps the
        // value's substr in range.
        const std::size_t equals = std::min(pair.find('='), pair.size());
        const auto name = percentDecode(pair.substr(0, equals), true);
        const auto value = percentDecode(pair.substr(std::min(equals + 1, pair.size())), true);
        if (!name || !value) {
            parsed.problem = problem("query-bad-escape", "the query holds a bad %-escape");
            return parsed;
        }
        // sig bypasses setCardField but still goes through the duplicate check below.
        if (*name == "sig") {
            parsed.signature = *value;
        } else {
            const FieldOutcome outcome = setCardField(parsed.fields, *name, *value, nullptr);
            // Unknown is tested before ok so an unknown name is always reported as unknown; the
            // name is re-encoded so no raw request bytes reach the message.
            if (outcome.use == FieldUse::Unknown) {
                parsed.problem =
                    problem("query-unknown-name", "unknown query name: " + percentEncode(*name));
                return parsed;
            }
            if (!outcome.ok()) {
                parsed.problem = outcome.problem;
                return parsed;
            }
        }
        // A second value would make one address stand for two cards in every cache.
        if (!seen.insert(*name).second) {
            // seen holds decoded names, so two escapes of the same name count as one name given
            // twice.
            parsed.problem = problem("field-twice", *name + " is given twice", givenName(*name));
            return parsed;
        }
    }
    return parsed;
}

}  // namespace server
