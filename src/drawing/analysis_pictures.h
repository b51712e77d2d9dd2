#pragma once
// The pictures of the XY and spectrum windows, drawn from plain values onto images.

#include "core/analysis/spectrum.h"
#include "core/analysis/spectrum_axis.h"
#include "core/analysis/xy_geometry.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <cstddef>
#include <optional>
#include <vector>

namespace orvane {

inline constexpr QRgb kXyTraceColour = qRgb(0, 255, 255);

// The lines of a picture drawn over a background that seldom changes, into an image kept from
// frame to frame: each frame puts back only the background's pixels the last frame's lines
// covered, where copying the background whole cost more than the drawing. An image changed by
// anything else since (or of another size, or a new background) gets the whole background.
class LinesOverBackground {
  public:
    void begin(QImage& image, const QImage& background, bool background_changed);
    // One pixel wide, both ends included; pixels outside the image are skipped.
    void line(QImage& image, QPoint from, QPoint to, QRgb colour);
    // The box holding every pixel that may differ from the image as the last frame left it.
    QRect end(const QImage& image);

  private:
    std::vector<qsizetype> drawn_; // offsets of the pixels set this frame
    QRect box_, changed_;
    qint64 left_as_ = 0; // the image's cacheKey when the last frame ended
};

// kXySize square: black, the graticule in the screen's colour, the points joined in order.
QImage xy_picture(const std::vector<XyPoint>& points);
// The same into an image of that size kept from frame to frame: a new image for every frame
// costs more in fresh pages than the drawing does. Returns the box that changed.
class XyPainter {
  public:
    QRect draw(QImage& image, const std::vector<XyPoint>& points);

  private:
    LinesOverBackground lines_;
};

inline constexpr QRgb kSpectrumMarkerColour = qRgb(100, 100, 180);

struct SpectrumTrace {
    const Spectrum* spectrum = nullptr;
    QRgb colour = 0;
};

// 100 dB from the first multiple of 10 dBV above the highest bin shown (at least -60 dBV, so
// that a quiet input still shows its noise); frequency up to half the sample rate, in ten
// divisions from 0 Hz, or on a logarithmic axis from the first bin.
inline constexpr double kSpectrumRangeDb = 100;
double spectrum_top_dbv(const std::vector<SpectrumTrace>& traces);

// Where the plot sits inside a picture of `size`, for the axis labels and the tests.
struct SpectrumPlotArea {
    int left, top, width, height;
};
SpectrumPlotArea spectrum_plot_area(QSize size);
// Where pixel column `x` of a picture of `size` stands across the plot: 0 at its left edge, 1
// at its right, outside that range beside the plot.
double spectrum_fraction_at(QSize size, int x);

// The frequency axis of the first channel shown (linear when its bins have no width); none
// when no channel is.
std::optional<FrequencyAxis> spectrum_axis(const std::vector<SpectrumTrace>& traces,
                                           bool logarithmic);

QImage spectrum_picture(const std::vector<SpectrumTrace>& traces, QSize size,
                        bool logarithmic = false);

// The same into a kept image, with the grid and its labels drawn only when the scale changes.
// Returns the box that changed.
class SpectrumPainter {
  public:
    // With a marked bin, a line across the plot where it stands: the place the readout reads.
    QRect draw(QImage& image, const std::vector<SpectrumTrace>& traces, bool logarithmic = false,
               std::optional<std::size_t> marked_bin = std::nullopt);

  private:
    LinesOverBackground lines_;
    QImage background_;
    double top_dbv_ = 0;
    std::optional<FrequencyAxis> axis_;
};

} // namespace orvane
