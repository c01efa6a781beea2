#include "server/HttpServer.h"

#include <unistd.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <unordered_map>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// After the last answer on a connection, how long to swallow what the client still sends, so
// that the kernel does not reset the connection before the client has read the answer.
constexpr auto lingerTime = std::chrono::seconds(1);
// A client that lets us wait this long for its first bytes is gone.
constexpr std::size_t firstReadBytes = 4096;

std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}

// The Date header's value for now, in the one form HTTP allows (never the locale's names).
const std::string& httpDate() {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Made once a second, on the I/O thread only.
    static std::time_t made = -1;
    static std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != made) {
        std::tm utc{};
        gmtime_r(&now, &utc);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                      days[utc.tm_wday % 7], utc.tm_mday, months[utc.tm_mon % 12],
                      utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
        text = buffer;
        made = now;
    }
    return text;
}

// The path and query of a request target: an origin-form target as it is, an absolute-form
// one ("http://host/path?query", as proxies may send) without its scheme and host. None for
// anything else.
std::optional<std::string_view> originForm(std::string_view target) {
    if (target.starts_with('/')) {
        return target;
    }
    for (const std::string_view scheme : {"http://", "https://"}) {
        const std::string_view head = target.substr(0, scheme.size());
        if (beast::iequals(beast::string_view(head.data(), head.size()),
                           beast::string_view(scheme.data(), scheme.size()))) {
            const std::string_view rest = target.substr(scheme.size());
            const std::size_t slash = rest.find_first_of("/?");
            if (slash == std::string_view::npos) {
                return std::string_view("/");
            }
            if (rest[slash] == '?') {
                return std::nullopt;  // "http://host?x" names no path
            }
            return rest.substr(slash);
        }
    }
    return std::nullopt;
}

void writeAccessLine(std::string_view method, std::string_view path, int status, std::size_t bytes,
                     Clock::duration took) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %d %zu %.2fms\n", status, bytes,
                  std::chrono::duration<double, std::milli>(took).count());
    std::string line;
    line.reserve(method.size() + path.size() + 40);
    line.append(method).append(" ").append(path).append(numbers);
    // One write per line: lines from many requests never mix.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

class Session;

// What the sessions share with the server; touched on the I/O thread only.
struct Shared {
    const ServerOptions& options;
    const CardService& service;
    Metrics& metrics;
    net::io_context& io;
    net::thread_pool& renders;
    net::thread_pool& uploads;
    std::size_t bodyBytesHeld = 0;  // reserved by the requests whose bodies are in memory
    bool stopping = false;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
};

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, Shared& shared, bool overCapacity)
        : stream_(std::move(socket)), shared_(shared), overCapacity_(overCapacity) {
        ++shared_.metrics.openConnections;
    }

    ~Session() {
        finishRequest();
        --shared_.metrics.openConnections;
        shared_.sessions.erase(this);
    }

    void start() {
        shared_.sessions.emplace(this, weak_from_this());
        waitForRequest(shared_.options.readTimeout);
    }

    // The server stops: a connection waiting for a request closes now, any other after its
    // answer.
    void stop() {
        if (state_ == State::Idle) {
            stream_.cancel();
        }
    }

  private:
    enum class State { Idle, Reading, Working };

    template <class Method>
    auto bound(Method method) {
        return beast::bind_front_handler(method, shared_from_this());
    }

    void waitForRequest(std::chrono::milliseconds timeout) {
        if (buffer_.size() > 0) {
            readHeader();  // the next request came with the last one
            return;
        }
        state_ = State::Idle;
        stream_.expires_after(timeout);
        stream_.async_read_some(buffer_.prepare(firstReadBytes), bound(&Session::onFirstBytes));
    }

    void onFirstBytes(beast::error_code error, std::size_t bytes) {
        if (error) {
            return;  // gone, idle too long, or the server stops: the session ends
        }
        buffer_.commit(bytes);
        readHeader();
    }

    void readHeader() {
        state_ = State::Reading;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(shared_.options.maxHeaderBytes));
        parser_->body_limit(shared_.options.maxUploadBytes);
        stream_.expires_after(shared_.options.readTimeout);
        http::async_read_header(stream_, buffer_, *parser_, bound(&Session::onHeader));
    }

    void onHeader(beast::error_code error, std::size_t) {
        if (error == http::error::header_limit) {
            refuse(431, "header-too-large",
                   "the request line and headers are longer than " +
                       std::to_string(shared_.options.maxHeaderBytes) + " bytes");
            return;
        }
        if (error == http::error::body_limit) {
            // The parser tells this from Content-Length, before any of the body is read.
            refuse(413, "upload-too-large",
                   "the upload is larger than " + std::to_string(shared_.options.maxUploadBytes) +
                       " bytes");
            return;
        }
        if (error) {
            if (parser_->got_some() && error != beast::error::timeout &&
                error != http::error::end_of_stream && error != net::error::operation_aborted &&
                error != net::error::connection_reset) {
                refuse(400, "request-malformed", "malformed request: " + error.message());
            }
            return;
        }
        startRequest();
        const auto& request = parser_->get();
        if (overCapacity_) {
            refuse(503, "too-many-connections", "too many connections; try again");
            return;
        }
        if (std::optional<Problem> problem = headerProblem()) {
            refuse(400, std::move(problem->code), std::move(problem->reason));
            return;
        }
        if (parser_->is_done()) {
            process();
            return;
        }
        // A body is held in memory until its answer has gone: all of them together stay
        // within the budget, counted from what the header promises.
        const std::size_t promised = parser_->content_length()
                                         ? static_cast<std::size_t>(*parser_->content_length())
                                         : shared_.options.maxUploadBytes;
        if (shared_.bodyBytesHeld + promised > shared_.options.maxBodyMemoryBytes) {
            refuse(503, "uploads-arriving", "too many uploads are arriving; try again");
            return;
        }
        bodyBytesHeld_ = promised;
        shared_.bodyBytesHeld += promised;
        // Only an HTTP/1.1 client knows to wait for an interim answer.
        if (request.version() == 11 &&
            beast::iequals(request[http::field::expect], "100-continue")) {
            continue_.emplace(http::status::continue_, request.version());
            setDate(*continue_);
            http::async_write(stream_, *continue_, bound(&Session::onContinueSent));
            return;
        }
        readBody();
    }

    // Why a request whose header has arrived cannot be served, none when it may be. Each of
    // these closes the connection: what follows on it can no longer be told apart.
    std::optional<Problem> headerProblem() {
        const auto& request = parser_->get();
        // Host tells which site a request is for: HTTP/1.1 needs exactly one.
        if (request.version() >= 11 && request.count(http::field::host) != 1) {
            return problem("host-header", "an HTTP/1.1 request needs exactly one Host header");
        }
        // Without chunked as the last coding the body's end cannot be found, and its bytes
        // would be read as the next request.
        if (request.count(http::field::transfer_encoding) > 0 && !parser_->chunked()) {
            return problem("transfer-coding", "the body's last transfer coding must be chunked");
        }
        if (request.method() != http::verb::post &&
            (parser_->chunked() || parser_->content_length().value_or(0) > 0)) {
            return problem("body-not-allowed", "only POST requests carry a body");
        }
        if (!originForm(view(request.target()))) {
            return problem("target-not-path", "the request target must be a path");
        }
        return std::nullopt;
    }

    void onContinueSent(beast::error_code error, std::size_t) {
        if (!error) {
            readBody();
        }
    }

    void readBody() {
        stream_.expires_after(shared_.options.readTimeout);
        http::async_read(stream_, buffer_, *parser_, bound(&Session::onBody));
    }

    void onBody(beast::error_code error, std::size_t) {
        if (error == http::error::body_limit) {
            refuse(413, "upload-too-large", "the body is too large");
        } else if (error == beast::error::timeout) {
            refuse(408, "request-too-slow", "the request took too long to arrive");
        } else if (error == http::error::partial_message || error == http::error::end_of_stream ||
                   error == net::error::connection_reset) {
            return;
        } else if (error) {
            refuse(400, "request-malformed", "malformed request body: " + error.message());
        } else {
            process();
        }
    }

    void process() {
        state_ = State::Working;
        auto& request = parser_->get();
        Request owned{view(request.method_string()), *originForm(view(request.target())),
                      view(request[http::field::if_none_match]),
                      view(request[http::field::content_type]), std::move(request.body())};
        Handling handling = shared_.service.handle(owned);
        route_ = std::move(handling.route);
        if (handling.reply) {
            send(std::move(*handling.reply));
        } else {
            startWork(std::move(handling.work), handling.pool);
        }
    }

    void startWork(std::function<Reply()> work, WorkPool pool) {
        const bool upload = pool == WorkPool::Upload;
        std::atomic<int>& queued =
            upload ? shared_.metrics.queuedUploads : shared_.metrics.queuedRenders;
        const int limit =
            upload ? shared_.options.maxQueuedUploads : shared_.options.maxQueuedRenders;
        if (queued.fetch_add(1) >= limit) {
            --queued;
            send(upload ? busyReply("uploads-queue-full",
                                    "too many pictures are being read; try again")
                        : unavailableReply("cards-queue-full",
                                           "too many cards are being made; try again"));
            return;
        }
        net::post(upload ? shared_.uploads : shared_.renders,
                  [self = shared_from_this(), work = std::move(work), &queued,
                   guard = net::make_work_guard(shared_.io)]() mutable {
                      Reply reply;
                      try {
                          reply = work();
                      } catch (const std::exception& exception) {
                          reply = errorReply(
                              500, "card-failed",
                              std::string("the card could not be made: ") + exception.what());
                      }
                      // What the work kept (an upload's body among it) goes now, not on the
                      // I/O thread.
                      work = nullptr;
                      --queued;
                      net::io_context& io = self->shared_.io;
                      // The session is left to the I/O thread as a whole: it must not end here.
                      net::post(io, [self = std::move(self), reply = std::move(reply)]() mutable {
                          self->send(std::move(reply));
                      });
                  });
    }

    // Answers and closes without reading the rest of the request.
    void refuse(int status, std::string code, std::string reason) {
        startRequest();
        closeAfter_ = true;
        Reply reply = status == 503 ? unavailableReply(std::move(code), std::move(reason))
                                    : errorReply(status, std::move(code), std::move(reason));
        // A body over the limit is refused when the header ends, before the parser counts the
        // header done: its fields are all there.
        if (parser_ && parser_->got_some()) {
            const auto& request = parser_->get();
            const std::string_view target =
                originForm(view(request.target())).value_or(std::string_view());
            reply = shared_.service.refusedUnread(
                view(request.method_string()), target.substr(0, target.find('?')),
                view(request[http::field::accept]), status, std::move(reply));
        }
        send(std::move(reply));
    }

    void send(Reply reply) {
        state_ = State::Working;
        const bool head = method_ == "HEAD";
        const unsigned version =
            parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
        http::response<http::string_body> response{static_cast<http::status>(reply.status),
                                                   version};
        response.set(http::field::server, "namecard-server");
        setDate(response);
        if (!reply.contentType.empty()) {
            response.set(http::field::content_type, reply.contentType);
        }
        for (const auto& [name, value] : reply.headers) {
            response.set(name, value);
        }
        keepAlive_ = !closeAfter_ && !shared_.stopping && parser_->get().keep_alive();
        response.keep_alive(keepAlive_);
        status_ = reply.status;
        bodyBytes_ = 0;
        if (reply.status != 304) {
            response.content_length(reply.body.size());
            if (!head) {
                bodyBytes_ = reply.body.size();
                response.body() = std::move(reply.body);
            }
        }
        response_ = std::move(response);
        stream_.expires_after(shared_.options.writeTimeout);
        http::async_write(stream_, response_, bound(&Session::onWritten));
    }

    void onWritten(beast::error_code error, std::size_t) {
        if (shared_.options.accessLog) {
            writeAccessLine(method_, path_, status_, error ? 0 : bodyBytes_,
                            Clock::now() - started_);
        }
        shared_.metrics.countRequest(route_.empty() ? "other" : route_, status_);
        finishRequest();
        response_ = {};
        if (error) {
            return;
        }
        if (!keepAlive_) {
            linger();
            return;
        }
        waitForRequest(shared_.options.idleTimeout);
    }

    // Sends no more and reads what the client still sends until it closes or a second passes.
    void linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        state_ = State::Working;
        stream_.expires_after(lingerTime);
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(firstReadBytes), bound(&Session::onLingerRead));
    }

    void onLingerRead(beast::error_code error, std::size_t) {
        if (!error) {
            stream_.async_read_some(buffer_.prepare(firstReadBytes), bound(&Session::onLingerRead));
        }
    }

    void startRequest() {
        if (inFlight_) {
            return;
        }
        inFlight_ = true;
        ++shared_.metrics.inFlight;
        started_ = Clock::now();
        route_.clear();
        if (parser_ && parser_->is_header_done()) {
            const auto& request = parser_->get();
            method_ = view(request.method_string());
            const std::string_view target =
                originForm(view(request.target())).value_or(std::string_view("-"));
            // Never the query: it holds the member's texts.
            path_ = target.substr(0, target.find('?'));
        } else {
            method_ = "-";
            path_ = "-";
        }
    }

    template <class Message>
    static void setDate(Message& message) {
        message.set(http::field::date, httpDate());
    }

    void finishRequest() {
        shared_.bodyBytesHeld -= bodyBytesHeld_;
        bodyBytesHeld_ = 0;
        if (inFlight_) {
            inFlight_ = false;
            --shared_.metrics.inFlight;
        }
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> continue_;
    http::response<http::string_body> response_;
    Shared& shared_;
    const bool overCapacity_;
    State state_ = State::Idle;
    bool inFlight_ = false;
    bool closeAfter_ = false;
    bool keepAlive_ = false;
    int status_ = 0;
    std::size_t bodyBytes_ = 0;
    std::size_t bodyBytesHeld_ = 0;  // this request's share of Shared::bodyBytesHeld
    std::string method_;
    std::string path_;
    std::string route_;
    Clock::time_point started_;
};

}  // namespace

class HttpServer::Impl {
  public:
    Impl(const ServerOptions& options, const CardService& service, Metrics& metrics)
        : options_(options),
          renders_(static_cast<std::size_t>(options.threads)),
          uploads_(static_cast<std::size_t>(options.uploadThreads)),
          shared_{options, service, metrics, io_, renders_, uploads_, 0, false, {}},
          acceptor_(io_),
          // A hang-up (the terminal closed, or a reload asked of a service that has nothing to
          // reload) ends the server as gently as a stop.
          signals_(io_, SIGTERM, SIGINT, SIGHUP),
          retry_(io_) {}

    int run() {
        if (!listen()) {
            return 1;
        }
        signals_.async_wait([this](beast::error_code error, int) {
            if (!error) {
                stop();
            }
        });
        accept();
        io_.run();
        renders_.join();
        uploads_.join();
        std::fprintf(stderr, "namecard-server: stopped\n");
        return 0;
    }

  private:
    bool listen() {
        beast::error_code error;
        tcp::resolver resolver(io_);
        const auto endpoints =
            resolver.resolve(options_.host, std::to_string(options_.port),
                             tcp::resolver::passive | tcp::resolver::numeric_service, error);
        if (error || endpoints.empty()) {
            std::fprintf(stderr, "namecard-server: cannot resolve %s: %s\n", options_.host.c_str(),
                         error.message().c_str());
            return false;
        }
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        acceptor_.open(endpoint.protocol(), error);
        if (!error) {
            acceptor_.set_option(net::socket_base::reuse_address(true), error);
        }
        if (!error) {
            acceptor_.bind(endpoint, error);
        }
        if (!error) {
            acceptor_.listen(net::socket_base::max_listen_connections, error);
        }
        if (error) {
            std::fprintf(stderr, "namecard-server: cannot listen on %s:%u: %s\n",
                         options_.host.c_str(), options_.port, error.message().c_str());
            return false;
        }
        const tcp::endpoint bound = acceptor_.local_endpoint();
        const std::string address = bound.address().is_v6()
                                        ? "[" + bound.address().to_string() + "]"
                                        : bound.address().to_string();
        std::fprintf(stderr, "namecard-server: listening on http://%s:%u/ with %d threads\n",
                     address.c_str(), bound.port(), options_.threads);
        return true;
    }

    void accept() {
        acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error == net::error::operation_aborted || shared_.stopping) {
                return;
            }
            if (error) {
                // Out of descriptors, most likely: try again a little later.
                retry_.expires_after(std::chrono::milliseconds(100));
                retry_.async_wait([this](beast::error_code waitError) {
                    if (!waitError && !shared_.stopping) {
                        accept();
                    }
                });
                return;
            }
            admit(std::move(socket));
            accept();
        });
    }

    void admit(tcp::socket socket) {
        const int open = shared_.metrics.openConnections.load();
        if (open >= 2 * options_.maxConnections) {
            return;  // closed at once: even a refusal would cost too much now
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(std::move(socket), shared_, open >= options_.maxConnections)
            ->start();
    }

    void stop() {
        std::fprintf(stderr, "namecard-server: stopping; answering the requests received\n");
        shared_.stopping = true;
        beast::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
        for (auto& [session, weak] : shared_.sessions) {
            if (auto alive = weak.lock()) {
                alive->stop();
            }
        }
    }

    const ServerOptions& options_;
    net::io_context io_{1};
    net::thread_pool renders_;
    net::thread_pool uploads_;
    Shared shared_;
    tcp::acceptor acceptor_;
    net::signal_set signals_;
    net::steady_timer retry_;
};

HttpServer::HttpServer(const ServerOptions& options, const CardService& service, Metrics& metrics)
    : impl_(std::make_unique<Impl>(options, service, metrics)) {}

HttpServer::~HttpServer() = default;

int HttpServer::run() {
    return impl_->run();
}

}  // namespace server
