// The Measurements window's statistics and limits on a fake port: the columns over the frames
// that come, started again by a change of setting, the window of frames, Reset, and the limits
// with their counts, their marks, the History's note and the stop at the first failure.

#include "core/analysis/measurements.h"
#include "core/frame/frame_samples.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/limits_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {
namespace {

std::string sine_frame(double amplitude) {
    return frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                      [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; });
}

class StatisticsWindowTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        window->show();
        tools->measurements->trigger();
        w = tools->measurements_window();
        ASSERT_NE(w, nullptr);
    }

    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }

    // CH1's peak-to-peak of a frame at the start-up settings.
    double vpp(const std::string& text) const {
        const PanelSettings& p = window->panel();
        return measure_channel(frame_samples(text, p.Ch1_scale, p.Ch2_scale, p.Tbase_scale).ch1,
                               p.Tbase_scale)
            .peak_to_peak;
    }
    QString volts(double v) const { return QString::fromStdString(volts_text(v)); }

    FrameTools* tools = nullptr;
    MeasurementsWindow* w = nullptr;
};

TEST_F(StatisticsWindowTest, ColumnsFollowTheFramesAndStartAgainOnAChangeOfSetting) {
    const std::string small = sine_frame(6000), large = sine_frame(16000);
    // Off at the start: the window is the one it always was, and nothing is counted.
    EXPECT_EQ(w->statistics_table(), nullptr);
    cycle(small);
    EXPECT_EQ(tools->watch().statistics().frames(), 0u);

    w->statistics->setChecked(true);
    ASSERT_NE(w->statistics_table(), nullptr);
    EXPECT_TRUE(w->statistics_table()->isVisibleTo(w));
    EXPECT_EQ(w->statistics_table()->columnCount(), 8) << "the math trace's too when drawn";
    EXPECT_EQ(w->statistics_table()->horizontalHeaderItem(1)->text(), "CH1 sd");
    EXPECT_EQ(w->table()->columnCount(), 2);
    cycle(small);
    cycle(large);
    // A reply cut short describes no signal.
    cycle(large.substr(0, 3000));
    EXPECT_EQ(w->frames_text(), "2 frames");
    const double a = vpp(small), b = vpp(large);
    EXPECT_EQ(w->statistic(1, 0, 0), volts((a + b) / 2));
    EXPECT_EQ(w->statistic(1, 0, 1), volts((b - a) / 2));
    EXPECT_EQ(w->statistic(1, 0, 2), volts(a));
    EXPECT_EQ(w->statistic(1, 0, 3), volts(b));
    EXPECT_EQ(w->statistic(2, 5, 0), QString::fromStdString(hertz_text(100.0)));
    EXPECT_EQ(w->statistic(2, 5, 1), QString::fromStdString(hertz_text(0.0)));

    // The reply read after the click was asked for before it; the one after that is made at the
    // new volts/div and starts the statistics again.
    option("Ch1_0500mv")->click();
    cycle(small);
    EXPECT_EQ(w->frames_text(), "3 frames");
    cycle(small);
    EXPECT_EQ(w->frames_text(), "1 frame");

    w->reset->click();
    EXPECT_EQ(w->frames_text(), "0 frames");
    EXPECT_EQ(w->statistic(1, 0, 0), QString::fromUtf8(kNoValue.data()));

    // Over the last two frames.
    w->over->setValue(2);
    for (const std::string& f : {small, large, large})
        cycle(f);
    EXPECT_EQ(w->frames_text(), "2 frames");
    EXPECT_EQ(w->statistic(1, 0, 1), volts(0));

    // Off again: the table goes, the counting stops.
    w->statistics->setChecked(false);
    EXPECT_FALSE(w->statistics_table()->isVisibleTo(w));
    cycle(small);
    EXPECT_EQ(tools->watch().statistics().frames(), 2u);
}

TEST_F(StatisticsWindowTest, LimitsCountMarkAndStopAtTheFirstFrameOutside) {
    const std::string small = sine_frame(6000), large = sine_frame(16000);
    const std::string limit = "CH1.vpp<=" + std::to_string((vpp(small) + vpp(large)) / 2);
    // A line that cannot be read keeps the dialog open, saying why.
    tools->exec_limits = [](LimitsDialog& d) {
        d.text->setPlainText("CH1.vpp=4");
        d.accept();
        EXPECT_FALSE(d.problem->isHidden());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    };
    w->limits->trigger();
    EXPECT_TRUE(tools->watch().limits().empty());

    tools->exec_limits = [&](LimitsDialog& d) {
        EXPECT_FALSE(d.stop->isChecked());
        d.text->setPlainText(QString::fromStdString("\n" + limit + "\nCH2.freq>=45\n"));
        d.stop->setChecked(true);
        d.accept();
    };
    w->limits->trigger();
    ASSERT_EQ(tools->watch().limits().size(), 2u);
    EXPECT_TRUE(tools->stops_at_failure());
    ASSERT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());

    cycle(small);
    EXPECT_EQ(w->verdicts_text(), "Limits: 1 passed, 0 failed");
    EXPECT_FALSE(w->marked(1, 0));
    EXPECT_TRUE(window->acquisition().timer().Enabled());

    cycle(large);
    EXPECT_EQ(w->verdicts_text(), "Limits: 1 passed, 1 failed");
    EXPECT_TRUE(w->marked(1, 0));
    EXPECT_EQ(w->table()->item(0, 0)->toolTip().toStdString(), "Outside " + limit);
    EXPECT_FALSE(w->marked(2, 5)) << "CH2's frequency kept to its limit";
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    const FrameHistory& h = tools->kept_frames->history().history();
    EXPECT_EQ(h.newest(0).outside_limits, limit);
    EXPECT_EQ(h.newest(1).outside_limits, "");

    // The History shows those frames alone when asked to.
    tools->kept_frames->open_history();
    HistoryWindow* history = tools->kept_frames->history_window();
    ASSERT_NE(history, nullptr);
    const int outside = history->show_choice->findText("Outside a limit");
    ASSERT_GE(outside, 0);
    history->show_choice->setCurrentIndex(outside);
    EXPECT_EQ(history->list()->model()->rowCount(), 1);
    history->show_choice->setCurrentIndex(0);
    EXPECT_EQ(history->list()->model()->rowCount(), 2);

    // A frame inside again takes the mark away; without the stop, the run goes on.
    tools->set_limits(tools->watch().limits(), false);
    EXPECT_EQ(w->verdicts_text(), "Limits: 0 passed, 0 failed");
    window->control<QRadioButton>("Auto_run")->click();
    cycle(small);
    EXPECT_FALSE(w->marked(1, 0));
    cycle(large);
    cycle(small);
    EXPECT_EQ(w->verdicts_text(), "Limits: 2 passed, 1 failed");
    EXPECT_TRUE(window->acquisition().timer().Enabled());

    // No limits: the bar goes with its counts.
    tools->set_limits({}, false);
    cycle(large);
    EXPECT_EQ(w->verdicts_text(), "");
    EXPECT_FALSE(w->marked(1, 0));
}

} // namespace
} // namespace orvane::testing
