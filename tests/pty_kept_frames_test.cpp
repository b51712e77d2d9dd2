// Kept frames against the simulated instrument on a pseudo-terminal: a recording byte-equal to
// Save frame by frame, read back by Load and by --render; a stop condition that holds the first
// whole frame meeting it and asks for no other; the History window's screen against the main
// screen.

#include "core/files/waveform_file.h"
#include "core/frame/frame_decode.h"
#include "support/files.h"
#include "support/pty_window_fixture.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"

#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orvane::testing {
namespace {

class PtyKeptFrames : public PtyWindowFixture {
  protected:
    void SetUp() override {
        PtyWindowFixture::SetUp();
        make_window();
        kept = window->frame_tools->kept_frames;
    }

    std::string saved_now() {
        chosen_file = dir.filePath("saved_now.txt");
        window->Save_data_Click();
        return file_bytes(*chosen_file);
    }

    static long requests(const std::string& received) {
        return std::count(received.begin(), received.end(), 'S');
    }

    KeptFrames* kept = nullptr;
};

TEST_F(PtyKeptFrames, ARecordingHoldsEachFrameAsSaveThenWouldAndReadsBack) {
    auto sim = start_sim(1);
    const QString rec = dir.filePath("rec");
    ASSERT_EQ(kept->start_recording(rec), "");
    ASSERT_TRUE(window->Form_Load());

    // A file without its frame: the settings and positions it holds.
    const auto settings_of = [](const std::string& file) {
        return file.substr(0, file.rfind("\r\n", file.size() - 3));
    };
    std::string before_click;
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(run_events(5000, [&] { return entries(rec).size() >= n; })) << n;
        ASSERT_EQ(entries(rec).size(), n);
        const std::string file = file_bytes(rec + "/" + entries(rec).back());
        if (n == 3) {
            // Its request went out before the click: the instrument made it with the old
            // volts/div, and so it is recorded.
            EXPECT_EQ(settings_of(file), settings_of(before_click));
            EXPECT_NE(settings_of(file), settings_of(saved_now()));
        } else {
            // Nothing has run since the cycle that wrote it: a Save now is a Save at that moment.
            EXPECT_EQ(file, saved_now()) << n;
        }
        if (n == 2) {
            before_click = file;
            window->options(PanelGroup::Ch2_vdiv)[3]->click(); // the file after next holds it
        }
    }
    window->control<QRadioButton>("One_shoot")->click();
    const QStringList names = entries(rec);
    EXPECT_EQ(names, QStringList(names).filter(
                         QRegularExpression(R"(^\d{8}-\d{6}\.\d{3}(_\d{3})?\.txt$)")));

    // The last one loads back into the window as it was recorded.
    const std::string last = file_bytes(rec + "/" + names.back());
    chosen_file = rec + "/" + names.back();
    window->Load_data_Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(saved_now(), last);

    // And without a window: every file of the recording pictured and measured.
    QProcess render;
    end_with_this_process(render);
    QStringList arguments{"--render", "--measure", "--png", dir.filePath("pictures")};
    for (const QString& name : names)
        arguments << rec + "/" + name;
    render.start(QStringLiteral(ORVANE_PROGRAM_PATH), arguments);
    ASSERT_TRUE(render.waitForFinished(20000));
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(render.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 2 * names.size());
    EXPECT_EQ(entries(dir.filePath("pictures")).size(), names.size());
}

// An instrument that puts CR LF inside its frames: each recorded file still has its 54 lines,
// and reads back as the frame that came, sample for sample.
TEST_F(PtyKeptFrames, AFrameWithLineEndsInsideReadsBackAsItCame) {
    auto sim = start_sim(1, {"--crlf"});
    const QString rec = dir.filePath("rec");
    ASSERT_EQ(kept->start_recording(rec), "");
    ASSERT_TRUE(window->Form_Load());
    ASSERT_TRUE(run_events(5000, [&] { return entries(rec).size() >= 3; }));
    window->control<QRadioButton>("One_shoot")->click();
    const QStringList names = entries(rec);
    const FrameHistory& history = kept->history().history();
    ASSERT_EQ(history.size(), static_cast<std::size_t>(names.size()));
    int with_line_ends = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::string came =
            history.newest(static_cast<std::size_t>(names.size() - 1 - i)).snapshot().Rx_data;
        with_line_ends += came.find("\r\n") != std::string::npos;
        const QString file = rec + "/" + names[i];
        EXPECT_EQ(crlf_lines(file_bytes(file)).size(), 54u) << names[i].toStdString();
        const WaveformRead read = read_waveform_file(file);
        ASSERT_TRUE(read.snapshot) << read.why;
        EXPECT_EQ(read.snapshot->Rx_data.size(), came.size());
        EXPECT_EQ(decode_counts(read.snapshot->Rx_data), decode_counts(came))
            << names[i].toStdString();
    }
    EXPECT_GT(with_line_ends, 0) << "the simulator sent no line end inside a frame";
}

TEST_F(PtyKeptFrames, AStopConditionHoldsTheFirstWholeFrameAndAsksForNoOther) {
    auto sim = start_sim(1);
    kept->set_stop_conditions({*parse_stop_condition("CH2.freq<0.001").condition,
                               *parse_stop_condition("CH1.vpp>0.1").condition});
    ASSERT_TRUE(window->Form_Load());
    ASSERT_TRUE(
        run_events(6000, [&] { return window->control<QRadioButton>("One_shoot")->isChecked(); }));
    const HistoryModel& model = kept->history();
    // No request after the stopping one: three more intervals later the instrument has seen no
    // other (the start-up sent "GgUu5" first). The history holds the reads that brought
    // something, at most one for each request. The simulator's log may trail by a moment.
    const long cycles = model.rowCount();
    const std::string held = window->Rx_data();
    EXPECT_EQ(held.size(), 4096u);
    run_events(1500);
    const long asked = requests(sim->received_text().substr(5));
    EXPECT_LE(cycles, asked);
    run_events(3500);
    EXPECT_EQ(requests(sim->received_text().substr(5)), asked);
    EXPECT_EQ(window->Rx_data(), held);
    EXPECT_FALSE(window->acquisition().timer().Enabled());

    ASSERT_GE(model.rowCount(), 1);
    EXPECT_EQ(model.entry(0)->stopped_by, "CH1.vpp>0.1");
    for (int row = 1; row < model.rowCount(); ++row)
        EXPECT_EQ(model.entry(row)->stopped_by, "") << "the earlier reads were not whole frames";

    // The History window draws the held frame as the main screen does.
    kept->open_history();
    EXPECT_EQ(kept->history_window()->selected_row(), 0);
    EXPECT_EQ(kept->history_window()->image(), window->screen.image());

    // AR asks again, with the condition still armed: the next whole frame stops it once more.
    window->control<QRadioButton>("Auto_run")->click();
    ASSERT_TRUE(
        run_events(3000, [&] { return window->control<QRadioButton>("One_shoot")->isChecked(); }));
    EXPECT_EQ(model.rowCount(), cycles + 1);
    EXPECT_EQ(model.entry(0)->stopped_by, "CH1.vpp>0.1");
    run_events(1500);
    EXPECT_EQ(requests(sim->received_text().substr(5)), asked + 1);
}

} // namespace
} // namespace orvane::testing
