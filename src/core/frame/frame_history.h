#pragma once
// The frames that reached the screen, newest last, each as a waveform file saved at its arrival
// would hold it. Bounded twice: by a number of frames, and by the bytes the entries hold, since a
// port that floods can hand over far more than a frame in one read.

#include "core/analysis/frame_mask.h"
#include "core/analysis/measurements.h"
#include "core/files/waveform_lines.h"
#include "core/frame/packed_reply.h"
#include "core/frame/trigger.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace orvane {

struct HistoryEntry {
    int64_t arrival_ms = 0; // milliseconds since 1970 (UTC)
    // The stop condition it met, as written; empty when it met none.
    std::string stopped_by;
    // The limits it was outside, as written and joined by ", "; empty when it kept to them.
    std::string outside_limits;
    // Counts every frame ever added, so that an entry keeps its identity while older ones go.
    uint64_t number = 0;
    // While the trigger was on: whether and where the frame triggered, and with what, so that it
    // is drawn as it was shown.
    std::optional<TriggerOutcome> trigger;
    // While a mask was set, for a frame from the port: what holding it to the mask found, with
    // the band it was held to, so that its picture shows where it left it. Held apart: most
    // entries have none, and an entry's own size counts a thousand times over.
    std::shared_ptr<const MaskVerdict> mask;

    // What a waveform file saved at its arrival holds, byte for byte. Made anew from what is
    // kept: a thousand frames are kept for each one looked at.
    WaveformSnapshot snapshot() const;
    // Keeps `snapshot`, its text packed (PackedReply).
    void set_snapshot(WaveformSnapshot snapshot);
    // The same for a snapshot whose text was decoded into `counts`, which it is kept as.
    void set_snapshot(WaveformSnapshot snapshot, const FrameCounts& counts);
    // The snapshot without its text, and the text as kept.
    const WaveformSnapshot& settings() const;
    const PanelSettings& panel() const { return settings().panel; }
    const PackedReply& reply() const { return reply_; }
    // The frame in volts at its own settings, from the counts kept.
    FrameSamples samples() const;

    // Of the drawn samples of the frame as kept, at its own scales. Worked out the first time
    // they are asked for, not on arrival: most kept frames are never looked at, and the cycle
    // that keeps them should not pay for it.
    const Measurements& ch1() const { return measured().first; }
    const Measurements& ch2() const { return measured().second; }
    // For measurements known already, worked out from the same samples.
    void set_measurements(const Measurements& ch1, const Measurements& ch2) {
        measured_ = std::make_shared<const std::pair<Measurements, Measurements>>(ch1, ch2);
    }

    // The bytes it holds, its measurements counted whether worked out yet or not; settings it
    // shares with the entry before it count with that one.
    std::size_t bytes() const;

  private:
    void keep_settings(WaveformSnapshot snapshot);
    friend class FrameHistory;
    const std::pair<Measurements, Measurements>& measured() const;
    // Frames in a row mostly have the same settings: an entry shares them with the one before.
    std::shared_ptr<const WaveformSnapshot> settings_;
    bool shares_settings_ = false;
    PackedReply reply_;
    mutable std::shared_ptr<const std::pair<Measurements, Measurements>> measured_;
};

inline constexpr std::size_t kDefaultHistoryFrames = 1000;
// The bytes a frame may hold on average: two whole replies' text, more than the line carries
// between two ticks. A whole frame kept as counts holds about 2.2 kB of it.
inline constexpr std::size_t kHistoryBytesPerFrame = 2 * 4096;

class FrameHistory {
  public:
    explicit FrameHistory(std::size_t frames = kDefaultHistoryFrames)
        : FrameHistory(frames, frames * kHistoryBytesPerFrame) {}
    FrameHistory(std::size_t frames, std::size_t bytes);

    // Keeps `entry` (its number is set here) and lets the oldest go until both bounds hold; a
    // history of 0 frames keeps nothing. The newest entry stays even when it alone is over the
    // byte bound. Returns how many old entries went.
    std::size_t add(HistoryEntry entry);
    // The two halves of add, for a view that has to be told before rows go: how many old
    // entries `entry` would push out, and letting the oldest `count` go.
    std::size_t drops_for(const HistoryEntry& entry) const;
    void drop_oldest(std::size_t count);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t capacity() const { return frames_; }
    // 0 is the newest.
    const HistoryEntry& newest(std::size_t age) const {
        return entries_[entries_.size() - 1 - age];
    }
    HistoryEntry& newest(std::size_t age) { return entries_[entries_.size() - 1 - age]; }
    // The bytes the entries hold (HistoryEntry::bytes), never more than the byte bound but for a
    // newest entry over it alone.
    std::size_t bytes() const { return bytes_held_; }
    std::size_t byte_bound() const { return bytes_; }
    // The bytes of the frame texts kept, as they came.
    std::size_t text_bytes() const { return text_bytes_; }

  private:
    std::size_t frames_;
    std::size_t bytes_;
    std::deque<HistoryEntry> entries_;
    std::size_t bytes_held_ = 0;
    std::size_t text_bytes_ = 0;
    // Whether `entry` would share the newest one's settings.
    bool would_share(const HistoryEntry& entry) const;
    uint64_t next_number_ = 0;
};

} // namespace orvane
