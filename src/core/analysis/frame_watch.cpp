#include "core/analysis/frame_watch.h"

namespace orvane {

void FrameWatch::set_window(std::size_t window) {
    statistics_ = FrameStatistics(window);
    key_.reset();
}

void FrameWatch::set_limits(std::vector<MeasurementLimit> limits) {
    limits_ = std::move(limits);
    passed_ = failed_ = 0;
}

void FrameWatch::reset() {
    statistics_.reset();
    key_.reset();
    passed_ = failed_ = 0;
}

FrameWatch::Verdict FrameWatch::take(const Frame& frame, std::optional<MathOp> math) {
    Verdict v;
    // A loaded file or a frame put back from the history has been counted, if ever, when it
    // came; one cut short describes no signal.
    if (!frame.source.isEmpty() || frame.reply() != Frame::Reply::Whole)
        return v;
    v.counted = true;
    const AcquisitionKey key{frame.panel, frame.traces.mode};
    if (key_ && *key_ != key) {
        statistics_.reset();
        v.restarted = true;
    }
    key_ = key;
    const FrameSamples f = frame.samples();
    const Measurements ch1 = measure_channel(f.ch1, f.Tbase_scale);
    const Measurements ch2 = measure_channel(f.ch2, f.Tbase_scale);
    std::optional<Measurements> m;
    if (math) {
        const MathSamples s = math_samples(f, *math);
        m = measure_volts(s.drawn_volts(), f.Tbase_scale, s.clipped);
    }
    statistics_.add(ch1, ch2, m ? &*m : nullptr);
    v.ch1 = ch1;
    v.ch2 = ch2;
    v.math = m;
    if (!limits_.empty()) {
        v.broken = broken_limits(limits_, {ch1, ch2, m ? &*m : nullptr});
        ++(v.broken.empty() ? passed_ : failed_);
    }
    return v;
}

} // namespace orvane
