#include "music/TunePlayer.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "music/MidiStreamEvent.h"

namespace music {

namespace {

// How long a stop waits for the stream to hand the buffers back.
constexpr std::chrono::milliseconds stopTimeout{2000};

}  // namespace

TunePlayer::TunePlayer(MidiOutputStream& stream) : stream_(stream) {
    for (int i = 0; i < bufferCount; ++i) {
        buffers_[i].data = memory_[i].data();
        buffers_[i].capacity = bufferBytes;
        buffers_[i].user = std::uintptr_t(i);
    }
}

TunePlayer::~TunePlayer() {
    stopTune();
}

TunePlayer::State TunePlayer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool TunePlayer::isPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

bool TunePlayer::loadTune(std::span<const std::uint8_t> tune) {
    stopTune();
    std::optional<TrackMerger> merger = TrackMerger::read(tune);
    // No callback comes before a buffer is queued, so the stream opens without our lock.
    const bool opened =
        merger && stream_.open([this](MidiBuffer& buffer) { onBufferDone(buffer); });
    const bool divisionSet = opened && stream_.setTimeDivision(merger->division());
    bool ready = false;
    {
        std::lock_guard lock(mutex_);
        tune_ = divisionSet ? std::move(merger) : std::nullopt;
        repeat_ = false;
        streamOpen_ = opened;
        ready = divisionSet && startFromTheBeginning();
    }
    if (opened && !ready) {
        stopTune();
    }
    return ready;
}

bool TunePlayer::playTune(bool repeat) {
    {
        std::lock_guard lock(mutex_);
        if (!streamOpen_ || !tune_) {
            return false;
        }
        repeat_ = repeat;
        if (state_ == State::Stopped) {
            // Played to its end once: the stream is still open and the buffers are ours.
            startFromTheBeginning();
        } else if (state_ != State::Playing) {
            return false;
        }
        playing_ = true;
    }
    if (!stream_.restart()) {
        std::lock_guard lock(mutex_);
        playing_ = false;
        return false;
    }
    return true;
}

void TunePlayer::stopTune() {
    bool stopStream = false;
    {
        std::lock_guard lock(mutex_);
        if (!streamOpen_) {
            playing_ = false;
            state_ = State::Stopped;
            return;
        }
        stopStream = playing_ || state_ != State::Stopped;
        playing_ = false;
        // From here on the callback no longer refills.
        if (state_ != State::Ending && state_ != State::Stopped) {
            state_ = State::Stopping;
        }
    }
    // Without our lock: the stream may hand the buffers back while these run.
    if (stopStream) {
        stream_.stop();
        stream_.reset();
    }
    {
        std::unique_lock lock(mutex_);
        buffersBack_.wait_for(lock, stopTimeout, [this] { return buffersInStream_ == 0; });
        // Whatever came back, the player counts as stopped now.
        state_ = State::Stopped;
    }
    for (MidiBuffer& buffer : buffers_) {
        stream_.unprepare(buffer);
    }
    stream_.close();
    std::lock_guard lock(mutex_);
    streamOpen_ = false;
    buffersInStream_ = 0;
    for (MidiBuffer& buffer : buffers_) {
        // The stream is closed: whatever it did not hand back is ours again.
        buffer.bytesRecorded = 0;
        buffer.prepared = false;
        buffer.queued = false;
    }
}

// Under the lock, with the stream open: the tune from its first tick, as the stream hears it
// after open() (at the default tempo), in both buffers. Whether both are queued.
bool TunePlayer::startFromTheBeginning() {
    rewind();
    tempo_ = defaultTempo;
    state_ = State::Playing;
    for (MidiBuffer& buffer : buffers_) {
        fillBuffer(buffer);
    }
    bool queued = true;
    for (MidiBuffer& buffer : buffers_) {
        ++buffersInStream_;
        if (!queued || !stream_.prepare(buffer) || !stream_.queue(buffer)) {
            --buffersInStream_;
            queued = false;
        }
    }
    return queued;
}

void TunePlayer::onBufferDone(MidiBuffer& buffer) {
    std::lock_guard lock(mutex_);
    --buffersInStream_;
    if (state_ == State::Playing) {
        fillBuffer(buffer);
        if (buffer.bytesRecorded == 0 && tuneOver_) {
            state_ = State::Ending;
        } else {
            ++buffersInStream_;
            if (!stream_.queue(buffer)) {
                // The stream refused it: nothing more can play.
                --buffersInStream_;
                state_ = State::Ending;
            }
        }
    }
    if (buffersInStream_ == 0) {
        if (state_ == State::Ending) {
            // Played once to its end: ready to play again from its start.
            state_ = State::Stopped;
            playing_ = false;
        }
        buffersBack_.notify_all();
    }
}

void TunePlayer::rewind() {
    tune_->rewind();
    lastSentTick_ = 0;
    sentSinceRewind_ = false;
    tuneOver_ = false;
}

// The ticks of 60 ms of music at the current tempo: a buffer spans little more than that.
std::uint64_t TunePlayer::spanLimit() const {
    return std::uint64_t(tune_->division()) * 60000 / tempo_;
}

void TunePlayer::fillBuffer(MidiBuffer& buffer) {
    buffer.bytesRecorded = 0;
    std::uint64_t span = 0;  // ticks from the buffer's start to its last event
    while (buffer.capacity - buffer.bytesRecorded >= midiStreamEventBytes) {
        // Once the buffer spans more than the limit, one more event is still taken.
        const bool lastEvent = span > spanLimit();
        const std::optional<StreamEventAt> next = nextStreamEvent();
        if (!next) {
            tuneOver_ = true;
            return;
        }
        span += next->tick - lastSentTick_;
        appendEvent(buffer, *next);
        if (lastEvent) {
            return;
        }
    }
}

// The next event for the stream in time order, into the next pass when the tune repeats.
// Dropped events leave the last-sent tick where it is, so their time is carried into the next
// event sent.
std::optional<TunePlayer::StreamEventAt> TunePlayer::nextStreamEvent() {
    TimedMidiEvent timed;
    for (;;) {
        if (!tune_->next(timed)) {
            if (!startNextPass()) {
                return std::nullopt;
            }
            continue;
        }
        if (const std::optional<std::uint32_t> event = toStreamEvent(timed.event)) {
            if (timed.event.kind == MidiTrackEvent::Kind::Tempo) {
                tempo_ = timed.event.tempo;
            }
            return StreamEventAt{timed.tick, *event};
        }
    }
}

// The next pass follows the last event of this one at once: its first delta counts from tick 0.
bool TunePlayer::startNextPass() {
    // A pass that sent nothing, or took no time, would repeat forever in no time.
    if (!repeat_ || !sentSinceRewind_ || lastSentTick_ == 0) {
        return false;
    }
    rewind();
    return true;
}

void TunePlayer::appendEvent(MidiBuffer& buffer, const StreamEventAt& event) {
    const std::uint64_t ticks = event.tick - lastSentTick_;
    const auto delta =
        std::uint32_t(std::min<std::uint64_t>(ticks, std::numeric_limits<std::uint32_t>::max()));
    writeMidiStreamEvent(buffer.data + buffer.bytesRecorded, {delta, 0, event.event});
    buffer.bytesRecorded += midiStreamEventBytes;
    lastSentTick_ = event.tick;
    sentSinceRewind_ = true;
}

}  // namespace music
