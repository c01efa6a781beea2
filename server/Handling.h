// What a route makes of a request: the answer at once, or work for one of the server's pools.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "server/Reply.h"

namespace server {

// Where a request's work runs: cards on the render pool, the decoding of uploaded pictures on a
// pool of its own, so that a flood of uploads never holds up the cards of a forum thread.
enum class WorkPool { Render, Upload };

struct Handling {
    std::string route;            // the metrics' name for the route
    std::optional<Reply> reply;   // the answer, when no work is needed
    std::function<Reply()> work;  // otherwise: makes the answer, on any thread
    WorkPool pool = WorkPool::Render;
};

inline Handling answered(std::string route, Reply reply) {
    return {std::move(route), std::move(reply), {}, WorkPool::Render};
}

inline Handling worked(std::string route, std::function<Reply()> work, WorkPool pool) {
    return {std::move(route), std::nullopt, std::move(work), pool};
}

}  // namespace server
