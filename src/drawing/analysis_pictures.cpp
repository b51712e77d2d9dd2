#include "drawing/analysis_pictures.h"

#include "core/analysis/measurements.h"
#include "drawing/screen_inputs.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

constexpr QRgb kGridColour = qRgb(80, 80, 0);

int flags(Qt::Alignment a) {
    return static_cast<int>(a.toInt());
}

QPen pen(QRgb colour) {
    QPen p{QColor(colour)};
    p.setWidth(0); // one pixel, as the screen's lines
    return p;
}

} // namespace

namespace {

QImage xy_background() {
    QImage image(kXySize, kXySize, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(pen(kGraticuleColour));
    constexpr int lo = kXyMargin;
    constexpr int hi = kXyMargin + kXyDivision * kXyDivisions;
    constexpr int mid = (lo + hi) / 2;
    for (int i = 0; i <= kXyDivisions; ++i) {
        const int at = lo + kXyDivision * i;
        p.drawLine(lo, at, hi, at);
        p.drawLine(at, lo, at, hi);
    }
    // Minor ticks along both centre lines, as on the screen.
    for (int at = lo; at <= hi; at += 10) {
        p.drawLine(at, mid - 5, at, mid + 5);
        p.drawLine(mid - 5, at, mid + 5, at);
    }
    return image;
}

// Copies the pixels into `image`, keeping its buffer when it has the right size and format.
void copy_pixels(QImage& image, const QImage& from) {
    if (image.size() != from.size() || image.format() != from.format()) {
        image = from.copy();
        return;
    }
    std::memcpy(image.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
}

} // namespace

void LinesOverBackground::begin(QImage& image, const QImage& background, bool background_changed) {
    // The key changes with every write to the image, so a match means only our lines are on it.
    if (!background_changed && left_as_ != 0 && image.cacheKey() == left_as_ &&
        image.size() == background.size() && image.format() == background.format()) {
        const auto* from = reinterpret_cast<const QRgb*>(background.constBits());
        auto* to = reinterpret_cast<QRgb*>(image.bits());
        for (const qsizetype at : drawn_)
            to[at] = from[at];
        changed_ = box_;
    } else {
        copy_pixels(image, background);
        changed_ = image.rect();
    }
    drawn_.clear();
    box_ = QRect();
}

// Set straight into the RGB32 image: the painter costs about 0.1 us a line whatever its
// length, and these pictures are a thousand short lines.
void LinesOverBackground::line(QImage& image, QPoint from, QPoint to, QRgb colour) {
    const int w = image.width(), h = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            const qsizetype at = y * stride + x;
            bits[at] = colour;
            drawn_.push_back(at);
        }
        if (x == to.x() && y == to.y())
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    box_ |= QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))) &
            image.rect();
}

QRect LinesOverBackground::end(const QImage& image) {
    left_as_ = image.cacheKey();
    return changed_ | box_;
}

QRect XyPainter::draw(QImage& image, const std::vector<XyPoint>& points) {
    static const QImage background = xy_background();
    lines_.begin(image, background, false);
    if (points.size() == 1)
        lines_.line(image, {points[0].x, points[0].y}, {points[0].x, points[0].y}, kXyTraceColour);
    for (std::size_t i = 1; i < points.size(); ++i)
        lines_.line(image, {points[i - 1].x, points[i - 1].y}, {points[i].x, points[i].y},
                    kXyTraceColour);
    return lines_.end(image);
}

QImage xy_picture(const std::vector<XyPoint>& points) {
    QImage image;
    XyPainter().draw(image, points);
    return image;
}

double spectrum_top_dbv(const std::vector<SpectrumTrace>& traces) {
    double highest = -60;
    for (const SpectrumTrace& t : traces)
        if (t.spectrum && !t.spectrum->dbv.empty())
            highest = std::max(highest,
                               *std::max_element(t.spectrum->dbv.begin(), t.spectrum->dbv.end()));
    return std::ceil(highest / 10) * 10;
}

SpectrumPlotArea spectrum_plot_area(QSize size) {
    constexpr int left = 52, top = 20, right = 12, bottom = 24;
    return {left, top, std::max(size.width() - left - right, 10),
            std::max(size.height() - top - bottom, 10)};
}

double spectrum_fraction_at(QSize size, int x) {
    const SpectrumPlotArea a = spectrum_plot_area(size);
    return static_cast<double>(x - a.left) / a.width;
}

std::optional<FrequencyAxis> spectrum_axis(const std::vector<SpectrumTrace>& traces,
                                           bool logarithmic) {
    // A time base with no sample rate has no logarithmic axis; the linear one is drawn as ever.
    for (const SpectrumTrace& t : traces)
        if (t.spectrum)
            return FrequencyAxis{t.spectrum->bin_hz, logarithmic && t.spectrum->bin_hz > 0};
    return std::nullopt;
}

namespace {

int x_of(const SpectrumPlotArea& a, const FrequencyAxis& axis, double hz) {
    return a.left + static_cast<int>(std::lround(a.width * axis.fraction(hz)));
}

// Without a channel shown there is no axis: the grid stands in tenths, unlabelled.
void draw_spectrum_background(QImage& image, double top_dbv,
                              const std::optional<FrequencyAxis>& axis) {
    image.fill(Qt::black);
    QPainter p(&image);
    const SpectrumPlotArea a = spectrum_plot_area(image.size());
    p.setPen(pen(kGridColour));
    const bool logarithmic = axis && axis->logarithmic;
    for (int i = 0; i <= 10; ++i) {
        if (!logarithmic) {
            const int x = a.left + a.width * i / 10;
            p.drawLine(x, a.top, x, a.top + a.height);
        }
        const int y = a.top + a.height * i / 10;
        p.drawLine(a.left, y, a.left + a.width, y);
    }
    const std::vector<FrequencyAxis::GridLine> verticals =
        logarithmic ? axis->grid() : std::vector<FrequencyAxis::GridLine>{};
    for (const FrequencyAxis::GridLine& line : verticals) {
        const int x = x_of(a, *axis, line.hz);
        p.drawLine(x, a.top, x, a.top + a.height);
    }
    p.setPen(pen(kGraticuleColour));
    p.drawRect(a.left, a.top, a.width, a.height);

    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(pen(kTextColour));
    for (int i = 0; i <= 10; i += 2) {
        const int y = a.top + a.height * i / 10;
        const QString label =
            QString::number(static_cast<int>(top_dbv - kSpectrumRangeDb * i / 10));
        p.drawText(QRect(0, y - 7, a.left - 4, 14), flags(Qt::AlignRight | Qt::AlignVCenter),
                   label);
    }
    p.drawText(QRect(0, 0, a.left - 4, a.top - 2), flags(Qt::AlignRight | Qt::AlignBottom),
               QStringLiteral("dBV"));
    if (!axis)
        return;
    const auto label = [&](int x, const QString& text, Qt::Alignment align) {
        const int box_left = align == Qt::AlignLeft ? x : align == Qt::AlignRight ? x - 80 : x - 40;
        p.drawText(QRect(box_left, a.top + a.height + 4, 80, 16), flags(align | Qt::AlignTop),
                   text);
    };
    if (!axis->logarithmic) {
        for (int i = 0; i <= 10; i += 2) {
            const int x = a.left + a.width * i / 10;
            label(x,
                  i == 0 ? QStringLiteral("0 Hz")
                         : QString::fromStdString(hertz_text(axis->high_hz() * i / 10)),
                  i == 0    ? Qt::AlignLeft
                  : i == 10 ? Qt::AlignRight
                            : Qt::AlignHCenter);
        }
        return;
    }
    const auto text = [](double hz) { return QString::fromStdString(frequency_label(hz)); };
    label(a.left, text(axis->low_hz()), Qt::AlignLeft);
    label(a.left + a.width, text(axis->high_hz()), Qt::AlignRight);
    for (const FrequencyAxis::GridLine& line : verticals)
        if (line.labelled)
            label(x_of(a, *axis, line.hz), text(line.hz), Qt::AlignHCenter);
}

void draw_spectrum_traces(LinesOverBackground& lines, QImage& image,
                          const std::vector<SpectrumTrace>& traces, double top_dbv,
                          const FrequencyAxis& axis) {
    const SpectrumPlotArea a = spectrum_plot_area(image.size());
    for (const SpectrumTrace& t : traces) {
        if (!t.spectrum || t.spectrum->dbv.size() < 2)
            continue;
        const std::vector<double>& dbv = t.spectrum->dbv;
        const auto last = static_cast<double>(dbv.size() - 1);
        const auto point = [&](std::size_t k) {
            const double across = axis.logarithmic
                                      ? axis.fraction(static_cast<double>(k) * axis.bin_hz)
                                      : static_cast<double>(k) / last;
            const double x = a.left + a.width * across;
            const double fall = std::clamp((top_dbv - dbv[k]) / kSpectrumRangeDb, 0.0, 1.0);
            return QPoint(static_cast<int>(std::lround(x)),
                          static_cast<int>(std::lround(a.top + a.height * fall)));
        };
        // DC has no place on a logarithmic axis.
        const std::size_t first = axis.logarithmic ? 1 : 0;
        QPoint from = point(first);
        for (std::size_t k = first + 1; k < dbv.size(); ++k) {
            const QPoint to = point(k);
            lines.line(image, from, to, t.colour);
            from = to;
        }
    }
}

} // namespace

QImage spectrum_picture(const std::vector<SpectrumTrace>& traces, QSize size, bool logarithmic) {
    QImage image(size, QImage::Format_RGB32);
    SpectrumPainter().draw(image, traces, logarithmic);
    return image;
}

QRect SpectrumPainter::draw(QImage& image, const std::vector<SpectrumTrace>& traces,
                            bool logarithmic, std::optional<std::size_t> marked_bin) {
    const double top = spectrum_top_dbv(traces);
    const std::optional<FrequencyAxis> axis = spectrum_axis(traces, logarithmic);
    const bool new_background =
        background_.size() != image.size() || top != top_dbv_ || axis != axis_;
    if (new_background) {
        background_ = QImage(image.size(), QImage::Format_RGB32);
        draw_spectrum_background(background_, top, axis);
        top_dbv_ = top;
        axis_ = axis;
    }
    lines_.begin(image, background_, new_background);
    if (axis) {
        // Under the traces, so that it hides none of them.
        if (marked_bin) {
            const SpectrumPlotArea a = spectrum_plot_area(image.size());
            const int x = x_of(a, *axis, static_cast<double>(*marked_bin) * axis->bin_hz);
            lines_.line(image, {x, a.top + 1}, {x, a.top + a.height - 1}, kSpectrumMarkerColour);
        }
        draw_spectrum_traces(lines_, image, traces, top, *axis);
    }
    return lines_.end(image);
}

} // namespace orvane
