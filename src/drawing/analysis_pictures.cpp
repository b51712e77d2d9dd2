#include "drawing/analysis_pictures.h"

#include "core/measurements.h"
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

// A one-pixel line, both ends included, set straight into an RGB32 image: the painter costs
// about 0.1 us a line whatever its length, and these pictures are a thousand short lines.
// Pixels outside the image are skipped.
void set_line(QImage& image, QPoint from, QPoint to, QRgb colour) {
    const int w = image.width(), h = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            bits[y * stride + x] = colour;
        if (x == to.x() && y == to.y())
            return;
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

void draw_xy_picture(QImage& image, const std::vector<XyPoint>& points) {
    static const QImage background = xy_background();
    copy_pixels(image, background);
    if (points.size() == 1)
        set_line(image, {points[0].x, points[0].y}, {points[0].x, points[0].y}, kXyTraceColour);
    for (std::size_t i = 1; i < points.size(); ++i)
        set_line(image, {points[i - 1].x, points[i - 1].y}, {points[i].x, points[i].y},
                 kXyTraceColour);
}

QImage xy_picture(const std::vector<XyPoint>& points) {
    QImage image;
    draw_xy_picture(image, points);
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

namespace {

void draw_spectrum_background(QImage& image, double top_dbv, double half_rate) {
    image.fill(Qt::black);
    QPainter p(&image);
    const SpectrumPlotArea a = spectrum_plot_area(image.size());
    p.setPen(pen(kGridColour));
    for (int i = 0; i <= 10; ++i) {
        const int x = a.left + a.width * i / 10;
        p.drawLine(x, a.top, x, a.top + a.height);
        const int y = a.top + a.height * i / 10;
        p.drawLine(a.left, y, a.left + a.width, y);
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
    if (half_rate < 0)
        return;
    for (int i = 0; i <= 10; i += 2) {
        const int x = a.left + a.width * i / 10;
        const Qt::Alignment align = i == 0    ? Qt::AlignLeft
                                    : i == 10 ? Qt::AlignRight
                                              : Qt::AlignHCenter;
        const int box_left = i == 0 ? x : i == 10 ? x - 80 : x - 40;
        p.drawText(QRect(box_left, a.top + a.height + 4, 80, 16), flags(align | Qt::AlignTop),
                   i == 0 ? QStringLiteral("0 Hz")
                          : QString::fromStdString(hertz_text(half_rate * i / 10)));
    }
}

double half_rate_of(const std::vector<SpectrumTrace>& traces) {
    for (const SpectrumTrace& t : traces)
        if (t.spectrum)
            return t.spectrum->bin_hz * kSpectrumLength / 2;
    return -1; // no channel shown: no frequency labels
}

void draw_spectrum_traces(QImage& image, const std::vector<SpectrumTrace>& traces, double top_dbv) {
    const SpectrumPlotArea a = spectrum_plot_area(image.size());
    for (const SpectrumTrace& t : traces) {
        if (!t.spectrum || t.spectrum->dbv.size() < 2)
            continue;
        const std::vector<double>& dbv = t.spectrum->dbv;
        const auto last = static_cast<double>(dbv.size() - 1);
        const auto point = [&](std::size_t k) {
            const double x = a.left + a.width * (static_cast<double>(k) / last);
            const double fall = std::clamp((top_dbv - dbv[k]) / kSpectrumRangeDb, 0.0, 1.0);
            return QPoint(static_cast<int>(std::lround(x)),
                          static_cast<int>(std::lround(a.top + a.height * fall)));
        };
        QPoint from = point(0);
        for (std::size_t k = 1; k < dbv.size(); ++k) {
            const QPoint to = point(k);
            set_line(image, from, to, t.colour);
            from = to;
        }
    }
}

} // namespace

QImage spectrum_picture(const std::vector<SpectrumTrace>& traces, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const double top = spectrum_top_dbv(traces);
    draw_spectrum_background(image, top, half_rate_of(traces));
    draw_spectrum_traces(image, traces, top);
    return image;
}

void SpectrumPainter::draw(QImage& image, const std::vector<SpectrumTrace>& traces) {
    const double top = spectrum_top_dbv(traces);
    const double half_rate = half_rate_of(traces);
    if (background_.size() != image.size() || top != top_dbv_ || half_rate != half_rate_) {
        background_ = QImage(image.size(), QImage::Format_RGB32);
        draw_spectrum_background(background_, top, half_rate);
        top_dbv_ = top;
        half_rate_ = half_rate;
    }
    copy_pixels(image, background_);
    draw_spectrum_traces(image, traces, top);
}

} // namespace orvane
