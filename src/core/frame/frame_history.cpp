#include "core/frame/frame_history.h"

#include "core/frame/frame_samples.h"

namespace orvane {

namespace {

std::size_t string_heap(const std::string& s) {
    // Beyond the characters a string keeps inside itself.
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

std::size_t settings_bytes(const WaveformSnapshot& s) {
    const PanelSettings& p = s.panel;
    std::size_t bytes = sizeof(WaveformSnapshot) + 16;
    for (const std::string* text :
         {&p.Tbase_cmd, &p.Ch1_vdiv_cmd, &p.Ch2_vdiv_cmd, &p.Ch1_inmode_cmd, &p.Ch2_inmode_cmd,
          &p.Disp_cmd, &p.Ch1_vdiv_str, &p.Ch2_vdiv_str, &p.Tbase_str})
        bytes += string_heap(*text);
    return bytes;
}

const WaveformSnapshot& no_settings() {
    static const WaveformSnapshot none;
    return none;
}

// Its verdict's own: the band it was held to is shared by every frame held to it.
std::size_t mask_bytes(const HistoryEntry& e) {
    if (!e.mask)
        return 0;
    return sizeof(MaskVerdict) + 16 +
           (e.mask->test.outside[0].capacity() + e.mask->test.outside[1].capacity()) * sizeof(int) +
           string_heap(e.mask->untested);
}

std::size_t entry_bytes(const HistoryEntry& e, bool shares_settings) {
    return sizeof(HistoryEntry) + e.reply().heap_bytes() + string_heap(e.stopped_by) +
           string_heap(e.outside_limits) + sizeof(std::pair<Measurements, Measurements>) + 16 +
           (shares_settings ? 0 : settings_bytes(e.settings())) + mask_bytes(e);
}

} // namespace

WaveformSnapshot HistoryEntry::snapshot() const {
    WaveformSnapshot s = settings();
    s.Rx_data = reply_.text();
    return s;
}

void HistoryEntry::set_snapshot(WaveformSnapshot snapshot) {
    reply_ = PackedReply(snapshot.Rx_data);
    keep_settings(std::move(snapshot));
}

void HistoryEntry::set_snapshot(WaveformSnapshot snapshot, const FrameCounts& counts) {
    reply_ = PackedReply(snapshot.Rx_data, counts);
    keep_settings(std::move(snapshot));
}

void HistoryEntry::keep_settings(WaveformSnapshot snapshot) {
    snapshot.Rx_data.clear();
    snapshot.Rx_data.shrink_to_fit();
    settings_ = std::make_shared<const WaveformSnapshot>(std::move(snapshot));
    shares_settings_ = false;
}

const WaveformSnapshot& HistoryEntry::settings() const {
    return settings_ ? *settings_ : no_settings();
}

FrameSamples HistoryEntry::samples() const {
    const PanelSettings& p = panel();
    return frame_samples(reply_.counts(), p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
}

std::size_t HistoryEntry::bytes() const {
    return entry_bytes(*this, shares_settings_);
}

const std::pair<Measurements, Measurements>& HistoryEntry::measured() const {
    if (!measured_) {
        const FrameSamples f = samples();
        measured_ = std::make_shared<const std::pair<Measurements, Measurements>>(
            measure_channel(f.ch1, f.Tbase_scale), measure_channel(f.ch2, f.Tbase_scale));
    }
    return *measured_;
}

FrameHistory::FrameHistory(std::size_t frames, std::size_t bytes)
    : frames_(frames), bytes_(bytes) {}

bool FrameHistory::would_share(const HistoryEntry& entry) const {
    if (entries_.empty() || !entry.settings_)
        return false;
    const HistoryEntry& newest = entries_.back();
    return newest.settings_ &&
           (newest.settings_ == entry.settings_ || *newest.settings_ == *entry.settings_);
}

std::size_t FrameHistory::drops_for(const HistoryEntry& entry) const {
    if (frames_ == 0)
        return 0;
    const bool shares = would_share(entry);
    std::size_t count = entries_.size() + 1;
    std::size_t bytes = bytes_held_ + entry_bytes(entry, shares);
    std::size_t dropped = 0;
    while (count > frames_ || (bytes > bytes_ && count > 1)) {
        bytes -= entries_[dropped].bytes();
        --count;
        ++dropped;
        // Settings the one gone shared with the next stay with that one, and count there.
        if (dropped < entries_.size()) {
            if (entries_[dropped].shares_settings_)
                bytes += settings_bytes(entries_[dropped].settings());
        } else if (shares) {
            bytes += settings_bytes(entry.settings());
        }
    }
    return dropped;
}

void FrameHistory::drop_oldest(std::size_t count) {
    for (; count > 0 && !entries_.empty(); --count) {
        HistoryEntry& oldest = entries_.front();
        bytes_held_ -= oldest.bytes();
        text_bytes_ -= oldest.reply().size();
        entries_.pop_front();
        // Settings it shared with the next stay with that one, and count there.
        if (!entries_.empty() && entries_.front().shares_settings_) {
            bytes_held_ -= entries_.front().bytes();
            entries_.front().shares_settings_ = false;
            bytes_held_ += entries_.front().bytes();
        }
    }
}

std::size_t FrameHistory::add(HistoryEntry entry) {
    if (frames_ == 0)
        return 0;
    const std::size_t dropped = drops_for(entry);
    drop_oldest(dropped);
    if (would_share(entry)) {
        entry.settings_ = entries_.back().settings_;
        entry.shares_settings_ = true;
    }
    entry.number = next_number_++;
    bytes_held_ += entry.bytes();
    text_bytes_ += entry.reply().size();
    entries_.push_back(std::move(entry));
    return dropped;
}

} // namespace orvane
