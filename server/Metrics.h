// What an operator watches, in Prometheus's text format: requests by route and status, the
// render time, answers from the client's cache (304), requests in flight, open connections.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace server {

class Metrics {
  public:
    void countRequest(const std::string& route, int status);
    // Renders run on the worker threads: safe from any thread.
    void observeRender(std::chrono::nanoseconds duration);

    std::atomic<int> inFlight{0};
    std::atomic<int> openConnections{0};
    std::atomic<int> queuedRenders{0};
    std::atomic<int> queuedUploads{0};

    // The whole exposition, ending in a newline.
    std::string text() const;

  private:
    static constexpr std::array<double, 10> bucketBounds = {0.001, 0.002, 0.005, 0.01, 0.02,
                                                            0.05,  0.1,   0.2,   0.5,  1.0};

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::array<std::uint64_t, bucketBounds.size()> buckets_{};  // each counts its own range
    std::uint64_t renders_ = 0;
    double renderSeconds_ = 0;
};

}  // namespace server
