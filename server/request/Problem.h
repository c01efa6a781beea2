// Why a request gets no card, told twice: a stable code for programs (the page says it in its
// own words, in Chinese), and a line in English for people reading curl's output or a log.
#pragma once

#include <string>

namespace server {

struct Problem {
    std::string code;    // "field-too-long", "avatar-unknown-kind", ...; empty: no problem
    std::string field;   // the field it concerns ("nickname", "avatar", ...), or empty
    std::string reason;  // for people, in English

    bool none() const { return code.empty(); }
};

inline Problem problem(std::string code, std::string reason, std::string field = {}) {
    return {std::move(code), std::move(field), std::move(reason)};
}

}  // namespace server
