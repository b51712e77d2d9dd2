#pragma once
// The frames that reached the screen, newest last, each as a waveform file saved at its arrival
// would hold it. Bounded twice: by a number of frames, and by the bytes of their texts, since a
// port that floods can hand over far more than a frame in one read.

#include "core/analysis/measurements.h"
#include "core/files/waveform_lines.h"
#include "core/frame/trigger.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace orvane {

struct HistoryEntry {
    int64_t arrival_ms = 0; // milliseconds since 1970 (UTC)
    WaveformSnapshot snapshot;
    // The stop condition it met, as written; empty when it met none.
    std::string stopped_by;
    // The limits it was outside, as written and joined by ", "; empty when it kept to them.
    std::string outside_limits;
    // Counts every frame ever added, so that an entry keeps its identity while older ones go.
    uint64_t number = 0;
    // While the trigger was on: whether and where the frame triggered, and with what, so that it
    // is drawn as it was shown.
    std::optional<TriggerOutcome> trigger;

    // Of the drawn samples of the frame as kept, at its own scales. Worked out the first time
    // they are asked for, not on arrival: most kept frames are never looked at, and the cycle
    // that keeps them should not pay for it.
    const Measurements& ch1() const { return measured().first; }
    const Measurements& ch2() const { return measured().second; }
    // For measurements known already, worked out from the same samples.
    void set_measurements(const Measurements& ch1, const Measurements& ch2) {
        measured_.emplace(ch1, ch2);
    }

  private:
    const std::pair<Measurements, Measurements>& measured() const;
    mutable std::optional<std::pair<Measurements, Measurements>> measured_;
};

inline constexpr std::size_t kDefaultHistoryFrames = 1000;
// Two whole replies a frame on average: more than the line carries between two ticks.
inline constexpr std::size_t kHistoryBytesPerFrame = 2 * 4096;

class FrameHistory {
  public:
    explicit FrameHistory(std::size_t frames = kDefaultHistoryFrames)
        : FrameHistory(frames, frames * kHistoryBytesPerFrame) {}
    FrameHistory(std::size_t frames, std::size_t bytes);

    // Keeps `entry` (its number is set here) and lets the oldest go until both bounds hold; a
    // history of 0 frames keeps nothing. The newest entry stays even when its text alone is over
    // the byte bound. Returns how many old entries went.
    std::size_t add(HistoryEntry entry);
    // The two halves of add, for a view that has to be told before rows go: how many old
    // entries a new one of `text_bytes` would push out, and letting the oldest `count` go.
    std::size_t drops_for(std::size_t text_bytes) const;
    void drop_oldest(std::size_t count);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t capacity() const { return frames_; }
    // 0 is the newest.
    const HistoryEntry& newest(std::size_t age) const {
        return entries_[entries_.size() - 1 - age];
    }
    HistoryEntry& newest(std::size_t age) { return entries_[entries_.size() - 1 - age]; }
    // The bytes of the frame texts kept.
    std::size_t text_bytes() const { return text_bytes_; }

  private:
    std::size_t frames_;
    std::size_t bytes_;
    std::deque<HistoryEntry> entries_;
    std::size_t text_bytes_ = 0;
    uint64_t next_number_ = 0;
};

} // namespace orvane
