// The Trend window on a fake port: the kept frames and those that come, a measurement chosen,
// a point read by the mouse and the keys, the picture with its mean and band, and the CSV it
// exports read back by numpy, whose two-pass figures are the window's.

#include "core/analysis/trend.h"
#include "drawing/trend_picture.h"
#include "platform/save_dialog.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"
#include "window/acquisition.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/trend_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace orvane::testing {
namespace {

// CH1's amplitude drifts up frame by frame, with a wobble.
std::string drifting_frame(int n) {
    const double amplitude = 8000 + 150.0 * n + 400 * std::sin(n * 0.9);
    return frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                      [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; });
}

class TrendWindowTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        window->show();
        // A frame every 100 ms, on the History's clock and the acquisition's alike.
        const auto clock = [this] { return now_ms += 100; };
        window->acquisition().clock = clock;
        tools->kept_frames->clock = [this] { return now_ms; };
    }
    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }

    FrameTools* tools = nullptr;
    int64_t now_ms = 1'798'141'140'000;
};

TEST_F(TrendWindowTest, FollowsTheKeptFramesAndThoseThatComeAndReadsAPoint) {
    // Kept before it opens: a reply cut short is kept but is no frame to follow.
    for (int n = 0; n < 5; ++n)
        cycle(drifting_frame(n));
    tools->trend->trigger();
    TrendWindow* t = tools->trend_window();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->points().size(), 5u);
    for (int n = 5; n < 30; ++n)
        cycle(drifting_frame(n));
    cycle(drifting_frame(30).substr(0, 2000));
    ASSERT_EQ(t->points().size(), 30u);
    EXPECT_EQ(t->chosen(), (TrendChoice{StatisticsTrace::Ch1, 0}));
    // Drifting up: the last peak-to-peak is well above the first.
    EXPECT_GT(t->points().back().value, t->points().front().value * 1.4);

    // The picture: the values, their mean and the band all drawn.
    const auto has = [&](QRgb colour) {
        for (int y = 0; y < t->image().height(); ++y)
            for (int x = 0; x < t->image().width(); ++x)
                if (t->image().pixel(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(kTrendValueColour));
    EXPECT_TRUE(has(kTrendMeanColour));
    EXPECT_TRUE(has(kTrendDeviationColour));

    // The keys, once the plot has the focus: End the newest, Left one back, Home the oldest.
    QWidget* plot = t->findChild<PictureView*>();
    ASSERT_NE(plot, nullptr);
    const auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(plot, &e);
    };
    key(Qt::Key_End);
    EXPECT_EQ(t->marked(), 29u);
    key(Qt::Key_Left);
    EXPECT_EQ(t->marked(), 28u);
    EXPECT_TRUE(
        t->readout().contains(QString::fromStdString(trend_value_text(0, t->points()[28].value))))
        << t->readout().toStdString();
    key(Qt::Key_Home);
    key(Qt::Key_Left);
    EXPECT_EQ(t->marked(), 0u);
    // The mouse: the point nearest its column.
    const TrendPlot area = trend_plot(t->image().size(), t->points(), trend_summary(t->points()));
    const QPointF at(area.x_of(t->points()[17].arrival_ms), 100);
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    ASSERT_TRUE(t->marked());
    EXPECT_NEAR(static_cast<double>(*t->marked()), 17, 1);

    // Another measurement: CH2's frequency, the same in every frame.
    t->choose({StatisticsTrace::Ch2, 5});
    EXPECT_EQ(t->points().size(), 30u);
    EXPECT_FALSE(t->marked());
    EXPECT_DOUBLE_EQ(trend_summary(t->points()).deviation, 0);

    // From the Measurements window, on the value of its current cell.
    tools->measurements->trigger();
    MeasurementsWindow* m = tools->measurements_window();
    m->table()->setCurrentCell(3, 0);
    m->trend->trigger();
    EXPECT_EQ(t->chosen(), (TrendChoice{StatisticsTrace::Ch1, 3}));
}

TEST_F(TrendWindowTest, ExportsWhatNumpyReadsToTheSameStatistics) {
    tools->trend->trigger();
    TrendWindow* t = tools->trend_window();
    for (int n = 0; n < 200; ++n)
        cycle(drifting_frame(n));
    const QString csv = path("trend.csv");
    tools->choose_save = [&](QWidget*, const SaveRequest& r) {
        EXPECT_EQ(r.title, "Export trend");
        return std::optional<QString>(csv);
    };
    t->export_trend->trigger();
    const std::string text = read_file("trend.csv");
    ASSERT_EQ(text.substr(0, text.find('\n')), "time,ch1_vpp");

    const QString python3 = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    ASSERT_FALSE(python3.isEmpty()) << "python3-numpy is installed by scripts/install-deps.sh";
    const Finished r = run_program(
        python3, dir.path(),
        {"-c", "import numpy as np\n"
               "x = np.loadtxt('trend.csv', delimiter=',', skiprows=1, usecols=1)\n"
               "m = np.mean(x)\n"
               "print(x.size, repr(float(m)), repr(float(np.sqrt(np.mean((x - m) ** 2)))))\n"},
        QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream in(r.out);
    std::size_t count = 0;
    double mean = 0, sd = 0;
    ASSERT_TRUE(in >> count >> mean >> sd) << r.out;
    const StatisticsSummary ours = trend_summary(t->points());
    EXPECT_EQ(count, ours.count);
    EXPECT_LE(std::fabs(ours.mean - mean), 1e-12 * std::fabs(mean));
    EXPECT_LE(std::fabs(ours.deviation - sd), 1e-9 * sd);
    EXPECT_GT(sd, 0);
}

} // namespace
} // namespace orvane::testing
