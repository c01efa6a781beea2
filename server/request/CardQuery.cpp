#include "server/request/CardQuery.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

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

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%') {
            if (text.size() - at < 3) {
                return std::nullopt;
            }
            const int high = hexValue(text[at + 1]);
            const int low = hexValue(text[at + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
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
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = std::min(pair.find('='), pair.size());
        const auto name = percentDecode(pair.substr(0, equals), true);
        const auto value = percentDecode(pair.substr(std::min(equals + 1, pair.size())), true);
        if (!name || !value) {
            parsed.error = "the query holds a bad %-escape";
            return parsed;
        }
        const FieldOutcome outcome = setCardField(parsed.fields, *name, *value, nullptr);
        if (!outcome.ok()) {
            parsed.error = outcome.error;
            return parsed;
        }
        // A second value would make one address stand for two cards in every cache.
        if (outcome.use == FieldUse::Set && !seen.insert(*name).second) {
            parsed.error = *name + " is given twice";
            return parsed;
        }
    }
    return parsed;
}

}  // namespace server
