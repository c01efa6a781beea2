#include "music/MidiStream.h"

#include <algorithm>
#include <vector>

#include "music/MidiSynth.h"

namespace music {

namespace {

// Events are sent at the start of the block in which they fall due: 64 frames (1.5 ms at
// 44.1 kHz) keeps them close to their time and matches FluidSynth's own block size.
constexpr int framesPerBlock = 64;
constexpr int maxOutputs = 16;

}  // namespace

MidiStream::MidiStream(MidiStreamSettings settings)
    : settings_(std::move(settings)),
      sampleRate_(settings_.sampleRate),
      clock_(std::uint32_t(std::max(sampleRate_, 1))) {}

MidiStream::MidiStream(MidiEventSink& sink, int sampleRate)
    : settings_{.soundFont = {}, .clock = MidiClock::Manual, .gain = 0, .sampleRate = sampleRate},
      externalSink_(&sink),
      sampleRate_(sampleRate),
      clock_(std::uint32_t(std::max(sampleRate_, 1))) {}

MidiStream::~MidiStream() {
    close();
}

bool MidiStream::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool MidiStream::open(DoneCallback done) {
    if (isOpen() || sampleRate_ <= 0) {
        return false;
    }
    if (externalSink_ != nullptr) {
        sink_ = externalSink_;
    } else {
        synth_ = MidiSynth::create(settings_.soundFont, settings_.gain, sampleRate_);
        if (!synth_) {
            return false;
        }
        sink_ = synth_.get();
    }
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        done_ = std::move(done);
        paused_ = true;
        clock_ = TickClock(std::uint32_t(sampleRate_));
        framePosition_ = 0;
        playingFrames_ = 0;
        loopCrossfade_.setLoop(nullptr);
        headOffset_ = 0;
        completionQuit_ = false;
        output_ = {};
    }
    deviceBlocks_ = 0;
    smallestDeviceBlock_ = 0;
    largestDeviceBlock_ = 0;
    completionThread_ = std::thread([this] { runCompletionThread(); });
    if (externalSink_ == nullptr && settings_.clock == MidiClock::AudioDevice &&
        !synth_->startAudio(
            &MidiStream::renderAudio, this,
            {.periodFrames = settings_.periodFrames, .periodCount = settings_.periodCount})) {
        close();
        return false;
    }
    if (synth_ && settings_.clock == MidiClock::AudioDevice) {
        std::lock_guard lock(mutex_);
        output_ = synth_->audioOutput();
    }
    return true;
}

bool MidiStream::setTimeDivision(int ticksPerQuarter) {
    std::lock_guard lock(mutex_);
    if (!open_ || ticksPerQuarter <= 0 || ticksPerQuarter > 0x7FFF) {
        return false;
    }
    clock_.setDivision(std::uint32_t(ticksPerQuarter));
    return true;
}

bool MidiStream::prepare(MidiBuffer& buffer) {
    std::lock_guard lock(mutex_);
    if (!open_ || buffer.data == nullptr || buffer.capacity == 0 || buffer.queued) {
        return false;
    }
    buffer.prepared = true;
    return true;
}

bool MidiStream::queue(MidiBuffer& buffer) {
    std::lock_guard lock(mutex_);
    if (!open_ || !buffer.prepared || buffer.queued || buffer.bytesRecorded > buffer.capacity ||
        buffer.bytesRecorded % midiStreamEventBytes != 0) {
        return false;
    }
    buffer.queued = true;
    queue_.push_back(&buffer);
    return true;
}

bool MidiStream::restart() {
    std::lock_guard lock(mutex_);
    if (!open_) {
        return false;
    }
    paused_ = false;
    return true;
}

bool MidiStream::stop() {
    std::lock_guard lock(mutex_);
    if (!open_) {
        return false;
    }
    paused_ = true;
    handBackAllLocked();
    clock_.countFromNow();
    playingFrames_ = 0;
    loopCrossfade_.setLoop(nullptr);
    sink_->allNotesOff();
    return true;
}

bool MidiStream::reset() {
    std::lock_guard lock(mutex_);
    if (!open_) {
        return false;
    }
    sink_->allNotesOff();
    return true;
}

bool MidiStream::unprepare(MidiBuffer& buffer) {
    std::lock_guard lock(mutex_);
    if (!open_ || buffer.queued) {
        return false;
    }
    buffer.prepared = false;
    return true;
}

void MidiStream::close() {
    // The audio thread may be waiting for our lock, so it is stopped before we take it.
    if (synth_) {
        synth_->stopAudio();
    }
    {
        std::lock_guard lock(mutex_);
        if (!open_ && !completionThread_.joinable()) {
            return;
        }
        open_ = false;
        handBackAllLocked();
        completionQuit_ = true;
    }
    completionWake_.notify_all();
    if (completionThread_.joinable()) {
        completionThread_.join();
    }
    std::lock_guard lock(mutex_);
    done_ = nullptr;
    sink_ = nullptr;
    loopCrossfade_.setLoop(nullptr);
    output_ = {};
    synth_.reset();
}

// Through the completion thread: the caller of stop() or close() may hold its own lock.
void MidiStream::handBackAllLocked() {
    for (MidiBuffer* buffer : queue_) {
        buffer->queued = false;
        handedBack_.push_back(buffer);
    }
    queue_.clear();
    headOffset_ = 0;
    completionWake_.notify_one();
}

void MidiStream::runCompletionThread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        completionWake_.wait(lock, [this] { return completionQuit_ || !handedBack_.empty(); });
        if (handedBack_.empty()) {
            return;  // quit, with every buffer handed back
        }
        MidiBuffer* buffer = handedBack_.front();
        handedBack_.pop_front();
        DoneCallback done = done_;
        lock.unlock();
        if (done) {
            done(*buffer);
        }
        lock.lock();
    }
}

void MidiStream::advance(std::uint32_t frames) {
    if (externalSink_ == nullptr && settings_.clock == MidiClock::AudioDevice) {
        return;  // the audio device moves this clock
    }
    playFrames(frames);
}

bool MidiStream::render(float* left, float* right, int frames) {
    if (!synth_ || settings_.clock != MidiClock::Manual || frames < 0) {
        return false;
    }
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    float* outputs[2] = {left, right};
    renderFrames(frames, 0, nullptr, 2, outputs);
    return true;
}

int MidiStream::renderAudio(void* self, int frames, int effectCount, float** effects,
                            int outputCount, float** outputs) {
    if (outputCount > maxOutputs || effectCount > maxOutputs) {
        return -1;
    }
    auto* stream = static_cast<MidiStream*>(self);
    const std::uint64_t blocks = stream->deviceBlocks_.load(std::memory_order_relaxed);
    if (blocks == 0 || frames < stream->smallestDeviceBlock_.load(std::memory_order_relaxed)) {
        stream->smallestDeviceBlock_.store(frames, std::memory_order_relaxed);
    }
    if (frames > stream->largestDeviceBlock_.load(std::memory_order_relaxed)) {
        stream->largestDeviceBlock_.store(frames, std::memory_order_relaxed);
    }
    stream->deviceBlocks_.store(blocks + 1, std::memory_order_release);
    stream->renderFrames(frames, effects != nullptr ? effectCount : 0, effects, outputCount,
                         outputs);
    return 0;
}

bool MidiStream::playLoop(std::shared_ptr<const SampleLoop> loop) {
    std::lock_guard lock(mutex_);
    if (!open_ || !loop || loop->frames() == 0 || loop->right.size() != loop->frames()) {
        return false;
    }
    loopCrossfade_.setLoop(std::move(loop));
    return true;
}

bool MidiStream::hasLoop() const {
    std::lock_guard lock(mutex_);
    return loopCrossfade_.hasLoop();
}

AudioDeviceUse MidiStream::audioDeviceUse() const {
    AudioDeviceUse use;
    {
        std::lock_guard lock(mutex_);
        use.output = output_;
    }
    use.blocks = deviceBlocks_.load(std::memory_order_acquire);
    use.smallestBlock = smallestDeviceBlock_.load(std::memory_order_relaxed);
    use.largestBlock = largestDeviceBlock_.load(std::memory_order_relaxed);
    return use;
}

// What the next frames, at most `frames` of them, are made of: the synthesiser, up to the
// next boundary of its 64-frame blocks; or, once the loop's time has come, the synthesiser
// fading into the loop; then the loop alone. The blocks are counted from open(), when the
// synthesiser was made, so that they are FluidSynth's own and the music comes out the same
// however the caller cuts it.
LoopStep MidiStream::nextFrames(int frames) {
    std::lock_guard lock(mutex_);
    const int toBoundary = framesPerBlock - int(framePosition_ % framesPerBlock);
    if (paused_) {
        return {std::min(frames, toBoundary), nullptr, 0, 0};
    }
    const LoopStep next = loopCrossfade_.next(playingFrames_, frames, toBoundary);
    // The loop alone sends no events: the clock moves here, not in playFrames().
    if (next.loopAlone()) {
        playingFrames_ += std::uint64_t(next.frames);
        framePosition_ += std::uint64_t(next.frames);
    }
    return next;
}

// Adds `frames` frames of music to the buffers, as FluidSynth's audio drivers hand them over.
// The events that fall due within each block are sent before it is rendered, so they keep
// their time within 1.5 ms.
void MidiStream::renderFrames(int frames, int effectCount, float** effects, int outputCount,
                              float** outputs) {
    float* outputsAt[maxOutputs];
    float* effectsAt[maxOutputs];
    for (int done = 0; done < frames;) {
        const LoopStep next = nextFrames(frames - done);
        for (int i = 0; i < outputCount; ++i) {
            outputsAt[i] = outputs[i] + done;
        }
        if (next.loopAlone()) {
            if (outputCount >= 2) {
                next.loop->mixInto(next.loopFrame, std::size_t(next.frames), outputsAt[0],
                                   outputsAt[1]);
            }
            return;
        }
        playFrames(std::uint32_t(next.frames));
        if (next.loop) {
            if (outputCount >= 2) {
                crossfadeIntoLoop(next, outputsAt[0], outputsAt[1]);
            }
        } else {
            for (int i = 0; i < effectCount; ++i) {
                effectsAt[i] = effects[i] + done;
            }
            synth_->process(next.frames, effectCount, effectsAt, outputCount, outputsAt);
        }
        done += next.frames;
    }
}

// A run of the fade is never longer than one of the synthesiser's blocks.
void MidiStream::crossfadeIntoLoop(const LoopStep& next, float* left, float* right) {
    float synthLeft[framesPerBlock] = {}, synthRight[framesPerBlock] = {};
    float* synthOutputs[2] = {synthLeft, synthRight};
    synth_->process(next.frames, 0, nullptr, 2, synthOutputs);
    LoopCrossfade::mix(next, synthLeft, synthRight, left, right);
}

void MidiStream::playFrames(std::uint32_t frames) {
    for (;;) {
        MidiBuffer* finished = nullptr;
        DoneCallback done;
        {
            std::lock_guard lock(mutex_);
            if (!open_) {
                return;
            }
            finished = sendDueEvents(frames);
            done = done_;
        }
        if (finished == nullptr) {
            return;
        }
        // The owner refills and queues it again before the clock moves on, so the events of
        // the next buffer that are due at once go out in this block too: no gap.
        if (done) {
            done(*finished);
        }
    }
}

// Sends the events due within the next `frames` frames and moves the clock. Stops early, with
// `frames` cut to what is left, when a buffer is finished, and returns that buffer.
MidiBuffer* MidiStream::sendDueEvents(std::uint32_t& frames) {
    for (;;) {
        if (paused_ || queue_.empty()) {
            if (!paused_) {
                // Nothing to play: the next buffer's first delta counts from when it comes.
                clock_.countFromNow();
                playingFrames_ += frames;
            }
            framePosition_ += frames;
            frames = 0;
            return nullptr;
        }
        MidiBuffer& head = *queue_.front();
        if (headOffset_ + midiStreamEventBytes > head.bytesRecorded) {
            queue_.pop_front();
            headOffset_ = 0;
            head.queued = false;
            return &head;
        }
        const MidiStreamEvent event = readMidiStreamEvent(head.data + headOffset_);
        const std::uint64_t wait = clock_.framesUntilDue(event.delta);
        if (wait > frames) {
            moveClock(frames);
            frames = 0;
            return nullptr;
        }
        moveClock(wait);
        frames -= std::uint32_t(wait);
        clock_.eventSent(event.delta);
        headOffset_ += midiStreamEventBytes;
        if (event.type() == MidiStreamEventType::ShortMessage) {
            sink_->shortMessage(event.parameters(), framePosition_);
        } else if (event.type() == MidiStreamEventType::Tempo) {
            clock_.setTempo(event.parameters());
        }
    }
}

void MidiStream::moveClock(std::uint64_t frames) {
    clock_.advance(frames);
    framePosition_ += frames;
    playingFrames_ += frames;
}

}  // namespace music
