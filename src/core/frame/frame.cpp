#include "core/frame/frame.h"

#include "core/frame/frame_average.h"

#include <atomic>
#include <utility>

namespace orvane {

namespace {
std::atomic<uint64_t> decoded{0};
} // namespace

FrameSamples Frame::samples_at(const PanelSettings& scales) const {
    return frame_samples(raw, scales.Ch1_scale, scales.Ch2_scale, scales.Tbase_scale);
}

std::string Frame::text() const {
    return received ? frame_text(raw) : Rx_data;
}

std::string frame_note(const Frame& frame) {
    if (frame.averaged > 0)
        return "average of " + std::to_string(frame.averaged) +
               (frame.averaged == 1 ? " frame" : " frames");
    if (frame.source.isEmpty() && frame.reply() == Frame::Reply::Empty)
        return "no frame came: these are of the last one, now old";
    return {};
}

Frame decoded_frame(std::string Rx_data, const PanelSettings& panel, const ScreenTraces& traces,
                    QString source) {
    Frame f;
    f.Rx_data = std::move(Rx_data);
    f.raw = decode_counts(f.Rx_data);
    f.rows = frame_rows(f.raw);
    f.panel = panel;
    f.traces = traces;
    f.source = std::move(source);
    decoded.fetch_add(1, std::memory_order_relaxed);
    return f;
}

uint64_t frames_decoded() {
    return decoded.load(std::memory_order_relaxed);
}

} // namespace orvane
