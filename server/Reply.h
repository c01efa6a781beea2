// An HTTP exchange as the card service sees it, apart from the HTTP library: what it reads of a
// request and what it answers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A short plain-text reason that no cache keeps.
Reply errorReply(int status, std::string reason);

// 503 with the seconds after which to try again.
Reply unavailableReply(std::string reason);

// 429 with the seconds after which to try again: this kind of work is queued full.
Reply busyReply(std::string reason);

}  // namespace server
