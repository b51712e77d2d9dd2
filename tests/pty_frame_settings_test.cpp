// The settings a frame was made with, against the simulated instrument: each cycle writes its
// request and reads the reply to the one before, so the first frame read after a click was made
// under the setting before it. Measured, kept, recorded and tested against the stop conditions,
// it is taken with that setting, and so is every frame after it with its own.

#include "core/analysis/measurements.h"
#include "core/analysis/stop_condition.h"
#include "core/files/waveform_file.h"
#include "support/files.h"
#include "support/pty_window_fixture.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QDir>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

class PtyFrameSettings : public PtyWindowFixture {};

// What the simulator's CH1 (a 2 V sine at 50 Hz) and CH2 (a -1 V to +2 V square at 20 Hz) measure
// at any volts/div and time base that shows them whole.
constexpr double kCh1Vpp = 4.0, kCh1Hz = 50, kCh2Hz = 20;

TEST_F(PtyFrameSettings, AFrameIsMeasuredKeptRecordedAndStopTestedWithTheSettingsOfItsRequest) {
    auto sim = start_sim(1);
    make_window();
    FrameTools& tools = *window->frame_tools;
    KeptFrames& kept = *tools.kept_frames;
    const QString rec = dir.filePath("rec");
    ASSERT_EQ(kept.start_recording(rec), "");
    // What the frame after each change measures when taken with the setting of the moment.
    kept.set_stop_conditions(read_stop_conditions("CH1.vpp>5\nCH1.freq<30").conditions);
    ASSERT_TRUE(window->Form_Load());
    // The cycle run by hand, each after the instrument had time to answer the last request.
    window->acquisition().timer().setEnabled(false);
    tools.measurements->trigger();
    const MeasurementsWindow& m = *tools.measurements_window();
    const auto cycle = [this] {
        (void)run_events(900);
        window->Timer1_Timer();
    };

    const struct {
        const char* name;
        PanelGroup group;
        int row;
        std::string before, after; // the setting's label in the recorded file
    } changes[] = {
        {"CH1 1 V -> 2 V/div", PanelGroup::Ch1_vdiv, 6, "  1 V", "  2 V"},
        {"10 -> 50 ms/div", PanelGroup::Tbase, 6, "10 mS", "50 mS"},
    };
    for (const auto& c : changes) {
        cycle();
        cycle();
        Orvane::select(window->options(c.group)[static_cast<std::size_t>(c.row)]);
        // The reply to the request before the click, then the first frame asked for after it.
        for (const std::string& made_with : {c.before, c.after}) {
            cycle();
            const std::string at = std::string(c.name) + ", made with " + made_with;
            ASSERT_TRUE(window->shown_frame().raw.whole) << at;
            const HistoryEntry& e = kept.history().history().newest(0);
            EXPECT_NEAR(e.ch1().peak_to_peak, kCh1Vpp, 0.15) << at;
            ASSERT_TRUE(e.ch1().frequency && e.ch2().frequency) << at;
            EXPECT_NEAR(*e.ch1().frequency, kCh1Hz, 1) << at;
            EXPECT_NEAR(*e.ch2().frequency, kCh2Hz, 1) << at;
            EXPECT_EQ(m.value(1, 0).toStdString(), volts_text(e.ch1().peak_to_peak)) << at;
            EXPECT_EQ(m.value(1, 5).toStdString(), hertz_text(e.ch1().frequency)) << at;
            EXPECT_EQ(m.value(2, 5).toStdString(), hertz_text(e.ch2().frequency)) << at;
            EXPECT_EQ(e.stopped_by, "") << at;
            EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked()) << at;

            const QStringList files = QDir(rec).entryList(QDir::Files, QDir::Name);
            ASSERT_FALSE(files.isEmpty());
            const WaveformRead recorded = read_waveform_file(rec + "/" + files.back());
            ASSERT_TRUE(recorded.snapshot) << recorded.why;
            const PanelSettings& p = recorded.snapshot->panel;
            EXPECT_EQ(c.group == PanelGroup::Tbase ? p.Tbase_str : p.Ch1_vdiv_str, made_with) << at;
            EXPECT_EQ(file_bytes(rec + "/" + files.back()), waveform_file_text(e.snapshot())) << at;
        }
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace orvane::testing
