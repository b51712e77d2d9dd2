#pragma once
// What the window keeps of the measurements of the frames that come: their statistics and their
// verdicts against the limits. Only whole frames from the instrument count, each measured at
// the settings it was made with, and statistics over frames of other settings would describe
// no one signal, so a change of volts/div, coupling, time base or display mode starts them again.

#include "core/analysis/measurement_limits.h"
#include "core/analysis/measurement_statistics.h"
#include "core/frame/frame.h"
#include "core/frame/frame_average.h"
#include "core/overlays/math_trace.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvane {

class FrameWatch {
  public:
    // `window` 0: every frame since the reset; else the last `window` frames. Starts again.
    void set_window(std::size_t window);
    std::size_t window() const { return statistics_.window(); }
    // New limits: the counts of passed and failed frames start again.
    void set_limits(std::vector<MeasurementLimit> limits);
    const std::vector<MeasurementLimit>& limits() const { return limits_; }
    // The statistics, and the pass and fail counts, from nothing.
    void reset();

    struct Verdict {
        bool counted = false;   // a whole frame from the instrument
        bool restarted = false; // its settings were not the last counted frame's
        std::vector<const MeasurementLimit*> broken;
        // What a counted frame measured.
        Measurements ch1, ch2;
        std::optional<Measurements> math;
    };
    // `math`: the math trace drawn over it, if any.
    Verdict take(const Frame& frame, std::optional<MathOp> math);

    const FrameStatistics& statistics() const { return statistics_; }
    std::size_t passed() const { return passed_; }
    std::size_t failed() const { return failed_; }

  private:
    FrameStatistics statistics_;
    std::vector<MeasurementLimit> limits_;
    std::optional<AcquisitionKey> key_;
    std::size_t passed_ = 0, failed_ = 0;
};

} // namespace orvane
