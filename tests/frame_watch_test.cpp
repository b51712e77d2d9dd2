// Which frames the statistics and the limits count, and what starts them again.

#include "core/analysis/frame_watch.h"
#include "support/synthetic_frame.h"

#include <gtest/gtest.h>

namespace orvane::testing {
namespace {

Frame frame_at(double amplitude, const PanelSettings& panel, DisplayMode mode = DisplayMode::Alt,
               QString source = {}) {
    ScreenTraces traces;
    traces.mode = mode;
    return decoded_frame(frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                                    [](int k) { return sine(k, 25.3, 9000); }),
                         panel, traces, std::move(source));
}

PanelSettings panel_at(float ch1_scale) {
    PanelSettings p;
    p.Ch1_scale = ch1_scale;
    p.Ch2_scale = 0.02f;
    p.Tbase_scale = 0.0002f;
    return p;
}

TEST(FrameWatch, CountsWholeFramesFromThePortAndStartsAgainOnANewSetting) {
    FrameWatch watch;
    const PanelSettings one_volt = panel_at(0.02f);
    EXPECT_TRUE(watch.take(frame_at(8000, one_volt), std::nullopt).counted);
    EXPECT_TRUE(watch.take(frame_at(9000, one_volt), MathOp::Ch1MinusCh2).counted);
    // A loaded file, a frame put back from the history and one cut short are not counted.
    EXPECT_FALSE(watch.take(frame_at(8000, one_volt, DisplayMode::Alt, "a.txt"), {}).counted);
    Frame cut = frame_at(8000, one_volt);
    cut = decoded_frame(cut.Rx_data.substr(0, 100), one_volt, cut.traces);
    EXPECT_FALSE(watch.take(cut, {}).counted);
    EXPECT_EQ(watch.statistics().frames(), 2u);
    EXPECT_EQ(watch.statistics().of(StatisticsTrace::Math, 0).summary().count, 1u);

    // Each setting that changes what the samples mean starts the statistics again.
    struct Change {
        const char* name;
        PanelSettings panel;
        DisplayMode mode;
    };
    PanelSettings coupling = one_volt, time_base = one_volt;
    coupling.Ch2_inmode_cmd = "a";
    time_base.Tbase_scale = 0.0004f;
    const Change changes[] = {{"volts/div", panel_at(0.04f), DisplayMode::Alt},
                              {"coupling", coupling, DisplayMode::Alt},
                              {"time base", time_base, DisplayMode::Alt},
                              {"display mode", time_base, DisplayMode::Ch1}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(watch.take(frame_at(8000, c.panel, c.mode), {}).restarted);
        EXPECT_EQ(watch.statistics().frames(), 1u);
        EXPECT_FALSE(watch.take(frame_at(8000, c.panel, c.mode), {}).restarted);
        EXPECT_EQ(watch.statistics().frames(), 2u);
    }
}

TEST(FrameWatch, CountsPassedAndFailedFramesUntilTheLimitsChange) {
    FrameWatch watch;
    const PanelSettings p = panel_at(0.02f);
    const Frame small = frame_at(6000, p), large = frame_at(16000, p);
    // Without limits nothing is judged.
    EXPECT_TRUE(watch.take(large, {}).broken.empty());
    EXPECT_EQ(watch.passed() + watch.failed(), 0u);
    watch.set_limits({*parse_limit("CH1.vpp<6").limit, *parse_limit("MATH.vpp<0").limit});
    EXPECT_TRUE(watch.take(small, {}).broken.empty()) << "no math trace: its limit waits";
    const FrameWatch::Verdict v = watch.take(large, MathOp::Ch1PlusCh2);
    ASSERT_EQ(v.broken.size(), 2u);
    EXPECT_EQ(v.broken[0]->text, "CH1.vpp<6");
    EXPECT_EQ(watch.passed(), 1u);
    EXPECT_EQ(watch.failed(), 1u);
    watch.set_limits(watch.limits());
    EXPECT_EQ(watch.passed() + watch.failed(), 0u);
    EXPECT_EQ(watch.statistics().frames(), 3u) << "the statistics go on";
    watch.reset();
    EXPECT_EQ(watch.statistics().frames(), 0u);
}

} // namespace
} // namespace orvane::testing
