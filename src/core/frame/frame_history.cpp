#include "core/frame/frame_history.h"

#include "core/frame/frame_samples.h"

namespace orvane {

const std::pair<Measurements, Measurements>& HistoryEntry::measured() const {
    if (!measured_) {
        const WaveformSnapshot& s = snapshot;
        const FrameSamples f =
            frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
        measured_.emplace(measure_channel(f.ch1, f.Tbase_scale),
                          measure_channel(f.ch2, f.Tbase_scale));
    }
    return *measured_;
}

FrameHistory::FrameHistory(std::size_t frames, std::size_t bytes)
    : frames_(frames), bytes_(bytes) {}

std::size_t FrameHistory::drops_for(std::size_t text_bytes) const {
    if (frames_ == 0)
        return 0;
    std::size_t count = entries_.size() + 1;
    std::size_t bytes = text_bytes_ + text_bytes;
    std::size_t dropped = 0;
    while (count > frames_ || (bytes > bytes_ && count > 1)) {
        bytes -= entries_[dropped].snapshot.Rx_data.size();
        --count;
        ++dropped;
    }
    return dropped;
}

void FrameHistory::drop_oldest(std::size_t count) {
    for (; count > 0 && !entries_.empty(); --count) {
        text_bytes_ -= entries_.front().snapshot.Rx_data.size();
        entries_.pop_front();
    }
}

std::size_t FrameHistory::add(HistoryEntry entry) {
    if (frames_ == 0)
        return 0;
    const std::size_t dropped = drops_for(entry.snapshot.Rx_data.size());
    drop_oldest(dropped);
    entry.number = next_number_++;
    text_bytes_ += entry.snapshot.Rx_data.size();
    entries_.push_back(std::move(entry));
    return dropped;
}

} // namespace orvane
