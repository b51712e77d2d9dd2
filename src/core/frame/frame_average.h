#pragma once
// Averaging: the frame shown is the mean of the last frames, sample by sample, in counts. A mean
// over frames taken at other settings would be a picture of no signal, so a change of setting
// starts it again.

#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"
#include "core/panel/panel_selection.h"
#include "core/panel/panel_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr int kFewestAveraged = 2;
inline constexpr int kMostAveraged = 256;

// A whole frame text of these counts, upper-case hex as the instrument sends it: what a mean is
// shown, saved and exported as.
std::string frame_text(const FrameCounts& counts);

// What the samples of a frame depend on: volts/div, coupling and time base (in the panel) and
// the display mode.
struct AcquisitionKey {
    PanelSettings panel;
    DisplayMode mode = DisplayMode::None;
    bool operator==(const AcquisitionKey&) const = default;
};

class FrameAverager {
  public:
    // `depth` from kFewestAveraged to kMostAveraged.
    explicit FrameAverager(int depth);

    int depth() const { return depth_; }
    // How many frames the last mean was taken over: it grows to depth() after a restart.
    int count() const { return count_; }

    // Adds the frame and gives the mean of the last depth() frames taken under `key`, each
    // sample rounded to the nearest count, a tie to the even one. A frame under another key than
    // the last one's starts the mean again from that frame alone. The mean is a whole frame.
    // A frame the trigger moved has samples only in `columns`: each column is the mean of the
    // frames that have it, and a column none has takes its nearest neighbour's, so that what is
    // measured of the mean is of samples the frames had.
    FrameCounts add(const FrameCounts& frame, const AcquisitionKey& key,
                    std::optional<DrawnColumns> columns = std::nullopt);
    // The drawn columns some frame of the last mean had a sample for; every one without the
    // trigger.
    DrawnColumns columns() const { return covered_; }
    void restart();

  private:
    void fill_uncovered(FrameCounts& mean) const;

    int depth_;
    int count_ = 0;
    std::size_t next_ = 0;
    std::vector<FrameCounts> kept_;
    std::array<uint32_t, kFramePairs> sum1_{}, sum2_{};
    std::optional<AcquisitionKey> key_;
    // Each kept frame's columns, and how many kept frames have each column; none of it while
    // every frame has every column.
    std::vector<std::optional<DrawnColumns>> kept_columns_;
    std::array<uint16_t, kFramePairs> have_{};
    DrawnColumns covered_;
};

} // namespace orvane
