#pragma once
// The Trend window: one measurement of the kept frames and of those that arrive while it is
// open, against time, with its mean and +-1 standard deviation; a point read by the mouse or,
// with the plot focused, by the arrow keys.

#include "core/analysis/measurements.h"
#include "core/analysis/trend.h"
#include "window/analysis_windows.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace orvane {

class TrendWindow : public AnalysisWindow {
    Q_OBJECT
  public:
    explicit TrendWindow(QWidget* parent);

    // One frame's measurements; `math` null for a frame drawn without the math trace.
    void add_frame(int64_t arrival_ms, const Measurements& ch1, const Measurements& ch2,
                   const Measurements* math);
    // Forgets every frame.
    void clear();

    QComboBox* choice = nullptr;
    // Export trend... (CSV: time, value).
    QAction* export_trend = nullptr;
    TrendChoice chosen() const;
    void choose(const TrendChoice& c);
    // The chosen measurement's points: the frames that have it, oldest first.
    const std::vector<TrendPoint>& points() const { return points_; }
    std::string csv() const { return trend_csv(chosen(), points_); }
    const QImage& image() const;
    QImage picture() override { return grab().toImage(); }
    // The point read, and its text ("19:39:00.123  4.012 V"), or how to read one.
    std::optional<std::size_t> marked() const { return marked_; }
    QString readout() const;
    QString summary_text() const;
    // The most frames the window follows: past them the oldest go.
    static constexpr std::size_t kMostFrames = 100000;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Sample {
        int64_t ms;
        Measurements ch1, ch2;
        std::optional<Measurements> math;
    };
    void rebuild();
    void draw();

    std::deque<Sample> frames_;
    std::vector<TrendPoint> points_;
    StatisticsSummary summary_;
    std::optional<std::size_t> marked_;
    PictureView* picture_ = nullptr;
    QLabel* summary_label_ = nullptr;
    QLabel* readout_ = nullptr;
};

} // namespace orvane
