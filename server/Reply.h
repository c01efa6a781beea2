// An HTTP exchange as the card service sees it, apart from the HTTP library: what it reads of a
// request and what it answers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/request/Problem.h"

namespace server {

struct Request {
    std::string_view method;  // GET, HEAD, POST, ...
    std::string_view target;  // the path and the query (an absolute-form target's, too)
    std::string_view ifNoneMatch;
    std::string_view contentType;
    std::string body;  // the request's own: work on another thread may keep it

    std::string_view path() const { return target.substr(0, target.find('?')); }
    std::string_view query() const {
        const std::size_t question = target.find('?');
        return question == std::string_view::npos ? std::string_view()
                                                  : target.substr(question + 1);
    }
};

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type and -Length

    void add(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

// The headers that name a problem for programs: X-Namecard-Problem, its code, and
// X-Namecard-Field, the field it concerns. A refusal carries them, and so does a card drawn
// without the avatar asked for.
inline constexpr const char* problemHeader = "X-Namecard-Problem";
inline constexpr const char* problemFieldHeader = "X-Namecard-Field";
void addProblem(Reply& reply, const Problem& problem);

// The problem's English reason as plain text that no cache keeps, and its code in the headers.
Reply errorReply(int status, const Problem& problem);
Reply errorReply(int status, std::string code, std::string reason);

// 503 with the seconds after which to try again.
Reply unavailableReply(std::string code, std::string reason);

// 429 with the seconds after which to try again: this kind of work is queued full.
Reply busyReply(std::string code, std::string reason);

}  // namespace server
