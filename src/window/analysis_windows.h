#pragma once
// The windows that follow the shown frame: measurements, spectrum and XY. Each is a separate
// top-level window that the screen's context menu opens; none of them changes the front panel.

#include "core/frame_samples.h"
#include "core/math_trace.h"
#include "core/measurements.h"
#include "core/spectrum.h"
#include "core/xy_geometry.h"
#include "drawing/analysis_pictures.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QLabel;
class QTableWidget;

namespace orvane {

// A fixed-size view of an image, repainted whenever the image is replaced.
class PictureView : public QWidget {
    Q_OBJECT
  public:
    PictureView(QSize size, QWidget* parent);
    const QImage& image() const { return image_; }
    // To draw into in place; the view repaints on the next update().
    QImage& pixels() { return image_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};

class MeasurementsWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::array<std::string_view, 8> kRows{"Peak-to-peak", "Maximum",   "Minimum",
                                                           "Mean",         "AC RMS",    "Frequency",
                                                           "Period",       "Duty cycle"};

    explicit MeasurementsWindow(QWidget* parent);
    // With a math trace, a third column measures it; without one, that column is not there.
    void show_frame(const FrameSamples& frame, std::optional<MathOp> math = std::nullopt);

    // What the window shows, for the tests: channel 1 or 2 (3 for the math trace), row of kRows.
    QString value(int channel, std::size_t row) const;
    QString note(int channel) const;
    // The math column's heading ("Math: CH1 - CH2"), and whether it is on view.
    QString math_heading() const;
    bool shows_math() const;
    QTableWidget* table() const { return table_; }

  private:
    void show_column(std::size_t column, const Measurements& m);

    QTableWidget* table_ = nullptr;
    QLabel* clipped_ = nullptr; // shown only when a column is clipped
    std::array<QString, 3> notes_{};
};

class SpectrumWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SpectrumWindow(QWidget* parent);
    // The channels the display mode shows; the other is left out.
    void show_frame(const FrameSamples& frame, bool ch1_shown, bool ch2_shown);

    const QImage& image() const;
    QString peak_text() const;

  private:
    PictureView* picture_ = nullptr;
    QLabel* peaks_ = nullptr;
    SpectrumPainter painter_;
};

class XyWindow : public QWidget {
    Q_OBJECT
  public:
    explicit XyWindow(QWidget* parent);
    void show_frame(const FrameRows& rows, int Vposch1, int Vposch2);
    const QImage& image() const;

  private:
    PictureView* picture_ = nullptr;
};

} // namespace orvane
