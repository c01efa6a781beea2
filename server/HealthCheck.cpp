#include "server/HealthCheck.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// The values checkHealth returns; `why` is set for every result except `healthy`.
constexpr int healthy = 0;
constexpr int unhealthy = 1;
constexpr int badAddress = 2;
// /healthz answers "ok"; anything much longer is not ours.
constexpr std::size_t bodyLimit = 64 * 1024;

struct HttpAddress {
    std::string host;  // without the brackets of an IPv6 address
    std::string port;
    std::string target;
};

std::optional<HttpAddress> parseHttpAddress(const std::string& url) {
    static const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        return std::nullopt;
    }
    const std::string rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    HttpAddress address;
    // Without a slash the whole rest is the authority, since substr with npos takes everything.
    address.target = slash == std::string::npos ? "/" : rest.substr(slash);
    std::size_t hostEnd = 0;
    if (!authority.empty() && authority.front() == '[') {
        hostEnd = authority.find(']');
        if (hostEnd == std::string::npos) {
            return std::nullopt;
        }
        address.host = authority.substr(1, hostEnd - 1);
        // Steps past ']' so that hostEnd points at the ':' before a port, or at the end.
        ++hostEnd;
    } else {
        // With no ':' the find gives npos, so the whole authority is the host and the port check
        // below is skipped.
        hostEnd = authority.find(':');
        address.host = authority.substr(0, hostEnd);
    }
    address.port = "80";
    if (hostEnd < authority.size()) {
        // Anything after the host other than ":" followed by more text is refused, e.g. "[::1]x"
        // or "host:".
        if (authority[hostEnd] != ':' || hostEnd + 1 == authority.size()) {
            return std::nullopt;
        }
        address.port = authority.substr(hostEnd + 1);
    }
    const bool digits = address.port.find_first_not_of("0123456789") == std::string::npos;
    // The length test comes before stoul, so a long run of digits never reaches the conversion.
    if (address.host.empty() || !digits || address.port.size() > 5 ||
        std::stoul(address.port) > 65535 ||
        address.target.find_first_of(" \r\n") != std::string::npos) {
        return std::nullopt;
    }
    return address;
}

}  // namespace

int checkHealth(const std::string& url, std::chrono::milliseconds bound, std::string& why) {
    const std::optional<HttpAddress> address = parseHttpAddress(url);
    if (!address) {
        why = "wants an address http://HOST:PORT/PATH, not " + url;
        return badAddress;
    }
    net::io_context io;
    tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    beast::flat_buffer buffer;
    http::request<http::empty_body> request{http::verb::get, address->target, 11};
    // Parsing stripped the brackets, so a ':' in the host marks an IPv6 literal, and Host gets
    // them back, e.g. "[::1]:8080".
    const bool ipv6 = address->host.find(':') != std::string::npos;
    request.set(http::field::host,
                (ipv6 ? "[" + address->host + "]" : address->host) + ":" + address->port);
    request.set(http::field::user_agent, "namecard-server health check");
    request.set(http::field::connection, "close");
    http::response_parser<http::string_body> parser;
    // Caps what a misbehaving endpoint can make the probe hold; a longer body ends the read with
    // an error, which counts as unhealthy.
    parser.body_limit(bodyLimit);

    // Each step starts the next; io.run_for bounds them all together, the name lookup too.
    std::optional<beast::error_code> outcome;
    // Every step that fails ends the chain here. The last read always lands here too, with an
    // empty error_code on success, so a set but empty outcome means a full response arrived.
    const auto fail = [&](beast::error_code error) { outcome = error; };
    resolver.async_resolve(
        address->host, address->port,
        [&](beast::error_code error, const tcp::resolver::results_type& found) {
            if (error) {
                return fail(error);
            }
            stream.async_connect(found, [&](beast::error_code error, const tcp::endpoint&) {
                if (error) {
                    return fail(error);
                }
                http::async_write(stream, request, [&](beast::error_code error, std::size_t) {
                    if (error) {
                        return fail(error);
                    }
                    http::async_read(stream, buffer, parser,
                                     [&](beast::error_code error, std::size_t) { fail(error); });
                });
            });
        });
    // Returns once the chain runs out of work or `bound` passes, whichever comes first; in the
    // second case no handler has set `outcome`.
    io.run_for(bound);
    if (!outcome) {
        why = url + " did not answer within " + std::to_string(bound.count()) + " ms";
        return unhealthy;
    }
    if (*outcome) {
        why = url + ": " + outcome->message();
        return unhealthy;
    }
    // Reached only after a read with no error, so the parser holds a complete response.
    const unsigned status = parser.get().result_int();
    if (status != 200) {
        why = url + " answered " + std::to_string(status);
        return unhealthy;
    }
    return healthy;
}

}  // namespace server
