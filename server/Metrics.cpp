/*
 * Keeps the service's counters under one mutex and writes them out in Prometheus's text exposition
 * format. countRequest and observeRender add to the per-route table and the render histogram from
 * any thread. text() takes the same lock and turns the table, the histogram and the four atomic
 * gauges into lines, each metric after its HELP and TYPE lines. The histogram is stored per bucket
 * and summed only when it is written.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace server {

namespace {

// %.9g prints the bounds as 0.001 or 0.05, with no trailing zeros, and prints sums with up to nine
// significant digits.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void describe(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

}  // namespace

void Metrics::countRequest(const std::string& route, int status) {
    const std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
}

void Metrics::observeRender(std::chrono::nanoseconds duration) {
    const double seconds = std::chrono::duration<double>(duration).count();
    const std::lock_guard lock(mutex_);
    // A render counts in the first bucket whose bound is at or above it. One slower than the last
    // bound (1 s) counts in no bucket, only in renders_ and the sum, so it shows up only under
    // +Inf.
    for (std::size_t i = 0; i < bucketBounds.size(); ++i) {
        if (seconds <= bucketBounds[i]) {
            ++buckets_[i];
            break;
        }
    }
    ++renders_;
    renderSeconds_ += seconds;
}

std::string Metrics::text() const {
    std::string out;
    const std::lock_guard lock(mutex_);
    describe(out, "namecard_requests_total", "counter", "Requests answered, by route and status.");
    std::uint64_t notModified = 0;
    // The map orders keys by route, then by status, so the lines come out in a stable order. The
    // 304 answers of every route are also added into one total here.
    for (const auto& [key, count] : requests_) {
        out += "namecard_requests_total{route=\"" + key.first + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(count) + '\n';
        if (key.second == 304) {
            notModified += count;
        }
    }
    describe(out, "namecard_not_modified_total", "counter",
             "Requests answered 304 from the client's own copy.");
    out += "namecard_not_modified_total " + std::to_string(notModified) + '\n';
    describe(out, "namecard_render_seconds", "histogram", "Time to render and encode one card.");
    // Prometheus buckets are cumulative, so each le line is this bucket plus all below it. For
    // example, 3 renders at 0.5 ms and 2 at 3 ms give le=0.001 3, le=0.002 3 and le=0.005 5.
    std::uint64_t below = 0;
    for (std::size_t i = 0; i < bucketBounds.size(); ++i) {
        below += buckets_[i];
        out += "namecard_render_seconds_bucket{le=\"" + number(bucketBounds[i]) + "\"} " +
               std::to_string(below) + '\n';
    }
    // +Inf counts every render, including those past the last bound, so it always equals the count
    // line.
    out += "namecard_render_seconds_bucket{le=\"+Inf\"} " + std::to_string(renders_) + '\n';
    out += "namecard_render_seconds_sum " + number(renderSeconds_) + '\n';
    out += "namecard_render_seconds_count " + std::to_string(renders_) + '\n';
    describe(out, "namecard_requests_in_flight", "gauge", "Requests received and not answered.");
    // The gauges are atomics written outside the mutex. Each is read once here, so every line is a
    // snapshot of its own gauge, not taken together with the others.
    out += "namecard_requests_in_flight " + std::to_string(inFlight.load()) + '\n';
    describe(out, "namecard_open_connections", "gauge", "Client connections open.");
    out += "namecard_open_connections " + std::to_string(openConnections.load()) + '\n';
    describe(out, "namecard_queued_renders", "gauge", "Renders waiting or running.");
    out += "namecard_queued_renders " + std::to_string(queuedRenders.load()) + '\n';
    describe(out, "namecard_queued_uploads", "gauge", "Uploaded pictures waiting or decoding.");
    out += "namecard_queued_uploads " + std::to_string(queuedUploads.load()) + '\n';
    return out;
}

}  // namespace server
