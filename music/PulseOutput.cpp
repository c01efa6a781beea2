/*
 * Plays stereo float samples through a PulseAudio server with a threaded main loop: open() starts
 * the loop's thread, connects a context and a playback stream while holding the loop's lock, and
 * waits on the loop's condition, which the state callbacks signal. The stream's buffer holds
 * periodCount blocks with a least request of one block, so each server request runs fill() on the
 * loop's thread. fill() renders whole blocks into the planar left/right buffers, interleaves them
 * and writes them in batches. Parts owns every handle; its destructor clears the callbacks and
 * disconnects under the lock before stopping the loop.
 */
#include "music/PulseOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace music {

namespace {

constexpr int channels = 2;
// One frame is two floats, 8 bytes: a 2048-frame block is 16384 bytes.
constexpr std::size_t frameBytes = channels * sizeof(float);

// State callbacks run on the loop's thread; the signal wakes open()'s thread, blocked in
// pa_threaded_mainloop_wait.
void wakeWaiter(pa_threaded_mainloop* loop) {
    pa_threaded_mainloop_signal(loop, 0);
}

}  // namespace

struct PulseOutput::Parts {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    RenderFunction render = nullptr;
    void* data = nullptr;
    int blockFrames = 0;
    // Also sizes `interleaved`, which holds this many blocks for a single write.
    std::size_t maxBlocksAtOnce = 0;  // the buffer we asked the server for
    std::vector<float> left, right, interleaved;
    AudioOutputInfo info;

    ~Parts() {
        // The loop is made before the context and stream, so without it nothing else exists.
        if (loop == nullptr) {
            return;
        }
        // Under the loop's lock no callback runs; once the stream is disconnected none comes.
        pa_threaded_mainloop_lock(loop);
        if (stream != nullptr) {
            // Callbacks are cleared first so none can reach this Parts while it is torn down.
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_unlock(loop);
        // Stops the loop's thread and then frees the loop; no render call can run after this.
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    bool connect();
    bool startStream(int sampleRate, int periodCount);
    // In the loop's thread, whenever the server asks for samples: as many whole blocks as
    // there is room for. A request for less than a block waits for the next one.
    void fill();
};

bool PulseOutput::Parts::connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "namecard");
    context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), nullptr, properties);
    pa_proplist_free(properties);
    if (context == nullptr) {
        return false;
    }
    pa_context_set_state_callback(
        context,
        [](pa_context*, void* loop) { wakeWaiter(static_cast<pa_threaded_mainloop*>(loop)); },
        loop);
    // NOAUTOSPAWN: never starts a server when none runs.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    // Runs under the lock open() holds; the wait releases it while blocked so the loop's thread
    // can deliver state changes. Returns once the context is ready, or false when it fails or
    // terminates.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            return true;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
}

bool PulseOutput::Parts::startStream(int sampleRate, int periodCount) {
    const pa_sample_spec format = {
        .format = PA_SAMPLE_FLOAT32NE, .rate = std::uint32_t(sampleRate), .channels = channels};
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    stream = pa_stream_new_with_proplist(context, "Music", &format, nullptr, properties);
    pa_proplist_free(properties);
    if (stream == nullptr) {
        return false;
    }
    pa_stream_set_state_callback(
        stream,
        [](pa_stream*, void* loop) { wakeWaiter(static_cast<pa_threaded_mainloop*>(loop)); }, loop);
    pa_stream_set_write_callback(
        stream, [](pa_stream*, std::size_t, void* self) { static_cast<Parts*>(self)->fill(); },
        this);
    // The server's buffer holds periodCount blocks and asks for one at a time. Playback starts
    // once it is full (prebuf), which the first request fills at once.
    const auto blockBytes = std::uint32_t(std::size_t(blockFrames) * frameBytes);
    pa_buffer_attr buffer = {};
    buffer.maxlength = std::uint32_t(-1);
    // E.g. 16384-byte blocks and periodCount 5 ask for a 81920-byte target length.
    buffer.tlength = blockBytes * std::uint32_t(periodCount);
    // -1 leaves maxlength, prebuf and fragsize to the server's defaults.
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = blockBytes;
    buffer.fragsize = std::uint32_t(-1);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) <
        0) {
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            break;
        }
        if (!PA_STREAM_IS_GOOD(state)) {
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
    // The server may grant other sizes than asked; info reports what it granted, and without
    // attributes bufferFrames and requestFrames keep their defaults.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
    info.driver = "pulseaudio";
    info.blockFrames = blockFrames;
    if (granted != nullptr) {
        info.bufferFrames = int(granted->tlength / frameBytes);
        info.requestFrames = int(granted->minreq / frameBytes);
    }
    return true;
}

void PulseOutput::Parts::fill() {
    const std::size_t blockBytes = std::size_t(blockFrames) * frameBytes;
    std::size_t room = pa_stream_writable_size(stream);
    // pa_stream_writable_size returns (size_t)-1 on error; nothing is written then.
    if (room == std::size_t(-1)) {
        return;
    }
    // The blocks go to the server in as few writes as our buffer allows (one, unless the
    // server granted more than we asked for): each write is a message on its socket.
    while (room >= blockBytes) {
        // E.g. room for 7 blocks with maxBlocksAtOnce 5: one write of 5 blocks, then another of 2.
        const std::size_t blocks = std::min(room / blockBytes, maxBlocksAtOnce);
        for (std::size_t block = 0; block < blocks; ++block) {
            // Cleared before every block so render starts from silence.
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float* outputs[channels] = {left.data(), right.data()};
            render(data, blockFrames, 0, nullptr, channels, outputs);
            // Block `block` lands in its own slot of interleaved, which has room for
            // maxBlocksAtOnce blocks.
            float* out = interleaved.data() + block * std::size_t(blockFrames) * channels;
            for (int i = 0; i < blockFrames; ++i) {
                out[2 * i] = left[std::size_t(i)];
                out[2 * i + 1] = right[std::size_t(i)];
            }
        }
        // With no free callback, libpulse copies the data, so interleaved can be reused in the
        // next pass; on failure filling stops until the server asks again.
        if (pa_stream_write(stream, interleaved.data(), blocks * blockBytes, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            return;
        }
        // A remainder under one block is left for a later request.
        room -= blocks * blockBytes;
    }
}

PulseOutput::PulseOutput(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

PulseOutput::~PulseOutput() = default;

std::unique_ptr<PulseOutput> PulseOutput::open(int sampleRate, AudioBlocks blocks,
                                               RenderFunction render, void* data) {
    // Rejects unusable values before anything is created.
    if (sampleRate <= 0 || blocks.periodFrames <= 0 || blocks.periodCount <= 0 ||
        render == nullptr) {
        return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->render = render;
    parts->data = data;
    parts->blockFrames = blocks.periodFrames;
    parts->left.resize(std::size_t(blocks.periodFrames));
    parts->right.resize(std::size_t(blocks.periodFrames));
    parts->maxBlocksAtOnce = std::size_t(blocks.periodCount);
    parts->interleaved.resize(std::size_t(blocks.periodFrames) * channels * parts->maxBlocksAtOnce);
    parts->loop = pa_threaded_mainloop_new();
    if (parts->loop == nullptr) {
        return nullptr;
    }
    // The thread that renders the music, named so in `top -H`.
    pa_threaded_mainloop_set_name(parts->loop, "music-output");
    // From here the loop's thread runs, so every call on the context or stream needs the loop's
    // lock.
    if (pa_threaded_mainloop_start(parts->loop) < 0) {
        return nullptr;
    }
    pa_threaded_mainloop_lock(parts->loop);
    const bool started = parts->connect() && parts->startStream(sampleRate, blocks.periodCount);
    pa_threaded_mainloop_unlock(parts->loop);
    if (!started) {
        // The Parts destructor tears down whatever connect or startStream made.
        return nullptr;
    }
    return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(parts)));
}

AudioOutputInfo PulseOutput::info() const {
    return parts_->info;
}

}  // namespace music
