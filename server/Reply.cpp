#include "server/Reply.h"

namespace server {

Reply errorReply(int status, std::string reason) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(reason) + '\n';
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    return reply;
}

Reply unavailableReply(std::string reason) {
    Reply reply = errorReply(503, std::move(reason));
    reply.add("Retry-After", "1");
    return reply;
}

Reply busyReply(std::string reason) {
    Reply reply = errorReply(429, std::move(reason));
    reply.add("Retry-After", "1");
    return reply;
}

}  // namespace server
