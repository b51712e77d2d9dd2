// One path for every frame: the acquisition reads and decodes it once and announces it once; the
// stages, the screen and everything that follows frames are handed that value. An empty read is
// no frame, and an export writes what was on view when it was chosen.

#include "core/analysis/measurements.h"
#include "core/analysis/stop_condition.h"
#include "core/files/sample_export.h"
#include "core/frame/frame.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/screen_view.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

std::string sine_frame(double amplitude, double period = 50.9) {
    return frame_text([=](int k) { return sine(k, period, amplitude); },
                      [=](int k) { return sine(k, 2 * period, amplitude / 2); });
}

class FrameFlow : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        kept = tools->kept_frames;
        // Every frame that reaches anyone, counted where it is announced.
        QObject::connect(&window->acquisition(), &Acquisition::frame_arrived, window.get(),
                         [this](const FramePtr&) { ++arrived; });
        QObject::connect(window.get(), &Orvane::frame_shown, window.get(),
                         [this](const FramePtr& f) {
                             ++shown;
                             last_shown = f;
                         });
    }

    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }

    FrameTools* tools = nullptr;
    KeptFrames* kept = nullptr;
    int arrived = 0;
    int shown = 0;
    FramePtr last_shown;
};

TEST_F(FrameFlow, EachCycleIsDecodedOnceAndAnnouncedOnceWithEveryFollowerOn) {
    window->overlays().set_average(4);
    tools->measurements->trigger();
    tools->spectrum->trigger();
    tools->xy->trigger();
    kept->open_history();
    ASSERT_EQ(kept->start_recording(path("rec")), "");
    kept->set_stop_conditions(read_stop_conditions("CH1.vpp>1000").conditions);
    const std::vector<std::string> frames{
        sine_frame(16000), sine_frame(8000), sine_frame(12000), "12AB", sine_frame(4000), ""};
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const uint64_t decoded = frames_decoded();
        const int arrived_before = arrived, shown_before = shown;
        cycle(frames[n]);
        EXPECT_EQ(frames_decoded(), decoded + 1) << n;
        EXPECT_EQ(arrived, arrived_before + 1) << n;
        EXPECT_EQ(shown, shown_before + 1) << n;
        EXPECT_EQ(last_shown.get(), &window->shown_frame()) << n;
    }
    // The mean is handed on in counts, marked with how many frames it is of, and the reply it
    // came from travels with it: that is what was kept and recorded.
    cycle(sine_frame(16000));
    const Frame& mean = window->shown_frame();
    ASSERT_EQ(mean.averaged, 4);
    ASSERT_NE(mean.received, nullptr);
    EXPECT_EQ(mean.received->Rx_data, sine_frame(16000));
    EXPECT_EQ(kept->history().history().newest(0).snapshot().Rx_data, sine_frame(16000));
    EXPECT_EQ(QDir(path("rec")).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(tools->measurements_window()->frame_note(), "Average of 4 frames");
    EXPECT_TRUE(window->view()->toolTip().contains("The frame shown is the average of 4 frames"))
        << window->view()->toolTip().toStdString();

    // Off again: the note and the tooltip's line go with the next frame.
    window->overlays().set_average(0);
    cycle(sine_frame(16000));
    EXPECT_EQ(window->shown_frame().averaged, 0);
    EXPECT_EQ(tools->measurements_window()->frame_note(), "");
    EXPECT_FALSE(window->view()->toolTip().contains("average of"));
}

// With the port gone every read is empty: no measurement of it (a flat line at the bottom would
// read as -9.975 V and clipped), no entry, no file, no stop, whatever the conditions say.
TEST_F(FrameFlow, AnEmptyReadIsNeitherMeasuredNorKeptNorRecordedNorStopTested) {
    tools->measurements->trigger();
    kept->open_history();
    ASSERT_EQ(kept->start_recording(path("rec")), "");
    kept->set_stop_conditions(read_stop_conditions("CH1.clipped=yes\nCH1.vpp<1").conditions);
    cycle(sine_frame(16000));
    MeasurementsWindow& m = *tools->measurements_window();
    std::vector<QString> real;
    for (std::size_t row = 0; row < kMeasurementRows.size(); ++row)
        real.push_back(m.value(1, row));
    ASSERT_EQ(m.frame_note(), "");
    ASSERT_EQ(kept->history().rowCount(), 1);

    cycle("");
    for (std::size_t row = 0; row < kMeasurementRows.size(); ++row)
        EXPECT_EQ(m.value(1, row), real[row]) << kMeasurementRows[row];
    EXPECT_TRUE(m.note(1).isEmpty()) << m.note(1).toStdString();
    EXPECT_EQ(m.frame_note(), "No frame came: these are of the last one, now old");
    EXPECT_EQ(kept->history().rowCount(), 1);
    EXPECT_EQ(QDir(path("rec")).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(window->acquisition().timer().Enabled());

    // The next real frame is measured again.
    cycle(sine_frame(8000));
    EXPECT_EQ(m.frame_note(), "");
    EXPECT_NE(m.value(1, 0), real[0]);
}

// With AR on, frames go on arriving while a save dialog is open; what is written is what was on
// view when the command was chosen.
TEST_F(FrameFlow, ExportsWriteWhatWasOnViewWhenChosenWhateverArrivesDuringTheDialog) {
    kept->set_history_frames(2);
    kept->open_history();
    HistoryWindow& h = *kept->history_window();
    const std::string glitch = sine_frame(30000, 20.3);
    const auto arrive_during_dialog = [this](const QString& answer) {
        return [this, answer](QWidget*, const SaveRequest&) -> std::optional<QString> {
            for (int i = 0; i < 3; ++i)
                cycle(sine_frame(4000));
            return answer;
        };
    };
    struct Export {
        const char* name;
        std::function<void()> choose;      // the command chosen, its dialog answered
        std::function<std::string()> then; // what it must write, taken at the moment chosen
    };
    QImage screen_then;
    const std::vector<Export> exports{
        {"Save picture",
         [&] {
             tools->choose_save = arrive_during_dialog(path("out"));
             tools->save_picture->trigger();
         },
         [&] { return png_bytes(window->screen.image()); }},
        {"Export samples",
         [&] {
             tools->choose_save = arrive_during_dialog(path("out"));
             tools->export_samples->trigger();
         },
         [&] {
             const FrameSamples f = window->shown_frame().samples();
             const PanelSettings& p = window->shown_frame().panel;
             return samples_csv(f, {"", "", p.Ch1_vdiv_str, p.Ch2_vdiv_str, p.Tbase_str});
         }},
        {"History: Save picture",
         [&] {
             h.choose_save = arrive_during_dialog(path("out"));
             h.save_picture->click();
         },
         [&] { return png_bytes(h.image()); }},
        {"History: Save as waveform file",
         [&] {
             h.choose_save = arrive_during_dialog(path("out"));
             h.save_waveform->click();
         },
         [&] { return waveform_file_text(h.selected()->snapshot()); }},
    };
    for (const Export& e : exports) {
        QFile::remove(path("out"));
        cycle(glitch);
        h.select_row(0);
        const std::string then = e.then();
        e.choose();
        const std::string written = read_file("out");
        ASSERT_FALSE(written.empty()) << e.name;
        // The CSV's header names the moment of the export; the samples follow it.
        const std::size_t from = then.find("\r\nindex");
        if (from != std::string::npos)
            EXPECT_TRUE(written.substr(written.find("\r\nindex")) == then.substr(from)) << e.name;
        else
            EXPECT_TRUE(written == then) << e.name;
        EXPECT_NE(window->shown_frame().Rx_data, glitch) << e.name << ": no frame came meanwhile";
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A stage put between the acquisition and the screen is handed each frame first, and what it
// hands on is what the screen and its followers get; averaging stays after it.
TEST_F(FrameFlow, AStageBetweenTheAcquisitionAndTheScreenDecidesWhatIsShown) {
    class EverySecond : public FrameStage {
      public:
        void take(const FramePtr& frame) override {
            if (++seen % 2 == 0)
                emit frame_ready(frame);
        }
        int seen = 0;
    };
    window->overlays().set_average(2);
    {
        EverySecond stage;
        window->insert_stage(stage);
        for (int n = 0; n < 4; ++n)
            cycle(sine_frame(4000 + 4000 * n));
        EXPECT_EQ(stage.seen, 4);
        EXPECT_EQ(arrived, 4);
        EXPECT_EQ(shown, 2);
        // The mean of the frames it let through: the second and the fourth.
        EXPECT_EQ(window->shown_frame().averaged, 2);
        EXPECT_EQ(window->shown_frame().received->Rx_data, sine_frame(16000));
    }
    // Gone, it is out of the way: every frame reaches the screen again.
    cycle(sine_frame(4000));
    EXPECT_EQ(shown, 3);
}

} // namespace
} // namespace orvane::testing
