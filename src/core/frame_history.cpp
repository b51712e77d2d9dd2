#include "core/frame_history.h"

namespace orvane {

FrameHistory::FrameHistory(std::size_t frames, std::size_t bytes)
    : frames_(frames), bytes_(bytes) {}

std::size_t FrameHistory::add(HistoryEntry entry) {
    if (frames_ == 0)
        return 0;
    entry.number = next_number_++;
    text_bytes_ += entry.snapshot.Rx_data.size();
    entries_.push_back(std::move(entry));
    std::size_t dropped = 0;
    while (entries_.size() > frames_ || (text_bytes_ > bytes_ && entries_.size() > 1)) {
        text_bytes_ -= entries_.front().snapshot.Rx_data.size();
        entries_.pop_front();
        ++dropped;
    }
    return dropped;
}

} // namespace orvane
