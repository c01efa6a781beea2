/*
 * Builds the service's error answers. Each refusal is plain text with the English reason, marked
 * not to be stored or sniffed, and carries the problem code, plus the field when there is one, in
 * the X-Namecard headers. unavailableReply (503) and busyReply (429) add a Retry-After of one
 * second.
 */
#include "server/Reply.h"

namespace server {

void addProblem(Reply& reply, const Problem& problem) {
    reply.add(problemHeader, problem.code);
    // An empty field means the problem concerns no single field, so no field header is sent.
    if (!problem.field.empty()) {
        reply.add(problemFieldHeader, problem.field);
    }
}

Reply errorReply(int status, const Problem& problem) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = problem.reason + '\n';
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    addProblem(reply, problem);
    return reply;
}

Reply errorReply(int status, std::string code, std::string reason) {
    return errorReply(status, problem(std::move(code), std::move(reason)));
}

Reply unavailableReply(std::string code, std::string reason) {
    Reply reply = errorReply(503, std::move(code), std::move(reason));
    reply.add("Retry-After", "1");
    return reply;
}

Reply busyReply(std::string code, std::string reason) {
    Reply reply = errorReply(429, std::move(code), std::move(reason));
    reply.add("Retry-After", "1");
    return reply;
}

}  // namespace server
