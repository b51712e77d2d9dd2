#include "drawing/analysis_pictures.h"

#include "core/measurements.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr QRgb kGraticuleColour = qRgb(192, 192, 0);
constexpr QRgb kGridColour = qRgb(80, 80, 0);
constexpr QRgb kLabelColour = qRgb(255, 255, 255);

int flags(Qt::Alignment a) {
    return static_cast<int>(a.toInt());
}

QPen pen(QRgb colour) {
    QPen p{QColor(colour)};
    p.setWidth(0); // one pixel, as the screen's lines
    return p;
}

} // namespace

QImage xy_picture(const std::vector<XyPoint>& points) {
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
    p.setPen(pen(kXyTraceColour));
    for (std::size_t i = 1; i < points.size(); ++i)
        p.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    if (points.size() == 1)
        p.drawPoint(points.front().x, points.front().y);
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
    constexpr int left = 52, top = 8, right = 12, bottom = 24;
    return {left, top, std::max(size.width() - left - right, 10),
            std::max(size.height() - top - bottom, 10)};
}

QImage spectrum_picture(const std::vector<SpectrumTrace>& traces, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    const SpectrumPlotArea a = spectrum_plot_area(size);
    const double top_dbv = spectrum_top_dbv(traces);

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
    p.setPen(pen(kLabelColour));
    for (int i = 0; i <= 10; i += 2) {
        const int y = a.top + a.height * i / 10;
        const QString label =
            QString::number(static_cast<int>(top_dbv - kSpectrumRangeDb * i / 10));
        p.drawText(QRect(0, y - 7, a.left - 4, 14), flags(Qt::AlignRight | Qt::AlignVCenter),
                   label);
    }
    p.drawText(QRect(0, a.top + a.height + 4, a.left - 4, 16), flags(Qt::AlignRight | Qt::AlignTop),
               QStringLiteral("dBV"));
    const auto shown = std::find_if(traces.begin(), traces.end(),
                                    [](const SpectrumTrace& t) { return t.spectrum != nullptr; });
    if (shown != traces.end()) {
        const double half_rate = shown->spectrum->bin_hz * kSpectrumLength / 2;
        for (int i = 0; i <= 10; i += 2) {
            const int x = a.left + a.width * i / 10;
            const Qt::Alignment align = i == 0    ? Qt::AlignLeft
                                        : i == 10 ? Qt::AlignRight
                                                  : Qt::AlignHCenter;
            const int box_left = i == 0 ? x : i == 10 ? x - 80 : x - 40;
            p.drawText(QRect(box_left, a.top + a.height + 4, 80, 16), flags(align | Qt::AlignTop),
                       QString::fromStdString(hertz_text(half_rate * i / 10)));
        }
    }

    for (const SpectrumTrace& t : traces) {
        if (!t.spectrum || t.spectrum->dbv.size() < 2)
            continue;
        const std::vector<double>& dbv = t.spectrum->dbv;
        const auto last = static_cast<double>(dbv.size() - 1);
        const auto point = [&](std::size_t k) {
            const double x = a.left + a.width * (static_cast<double>(k) / last);
            const double fall = std::clamp((top_dbv - dbv[k]) / kSpectrumRangeDb, 0.0, 1.0);
            return QPointF(x, a.top + a.height * fall);
        };
        p.setPen(pen(t.colour));
        for (std::size_t k = 1; k < dbv.size(); ++k)
            p.drawLine(point(k - 1), point(k));
    }
    return image;
}

} // namespace orvane
