#include "drawing/trend_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr int kLeft = 80, kRight = 12, kTop = 12, kBottom = 24;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

int TrendPlot::x_of(int64_t ms) const {
    if (last_ms <= first_ms)
        return area.center().x();
    const double f = static_cast<double>(ms - first_ms) / static_cast<double>(last_ms - first_ms);
    return area.left() + static_cast<int>(std::lround(f * (area.width() - 1)));
}

int TrendPlot::y_of(double value) const {
    const double f = (value - low) / (high - low);
    return area.bottom() - static_cast<int>(std::lround(f * (area.height() - 1)));
}

TrendPlot trend_plot(QSize size, const std::vector<TrendPoint>& points,
                     const StatisticsSummary& s) {
    TrendPlot p;
    p.area = QRect(kLeft, kTop, size.width() - kLeft - kRight, size.height() - kTop - kBottom);
    if (points.empty())
        return p;
    p.first_ms = points.front().arrival_ms;
    p.last_ms = points.back().arrival_ms;
    double lo = std::min(s.minimum, s.mean - s.deviation);
    double hi = std::max(s.maximum, s.mean + s.deviation);
    // A flat series still needs a range; its own size keeps a large offset readable.
    const double room = hi > lo ? (hi - lo) * 0.08 : std::max(std::fabs(hi) * 1e-3, 1e-9);
    p.low = lo - room;
    p.high = hi + room;
    return p;
}

std::optional<std::size_t> trend_point_at(const TrendPlot& plot,
                                          const std::vector<TrendPoint>& points, int x) {
    if (points.empty())
        return std::nullopt;
    std::size_t best = 0;
    int distance = std::abs(plot.x_of(points[0].arrival_ms) - x);
    for (std::size_t i = 1; i < points.size(); ++i)
        if (const int d = std::abs(plot.x_of(points[i].arrival_ms) - x); d < distance) {
            best = i;
            distance = d;
        }
    return best;
}

std::vector<std::string> trend_axis_labels(double low, double high, int lines,
                                           const std::function<std::string(double)>& value_text) {
    std::vector<std::string> labels;
    const auto level = [&](int i) { return high - (high - low) * i / (lines - 1); };
    for (int i = 0; i < lines; ++i)
        labels.push_back(value_text(level(i)));
    if (std::adjacent_find(labels.begin(), labels.end()) == labels.end())
        return labels;
    const int middle = (lines - 1) / 2;
    for (int i = 0; i < lines; ++i)
        if (i != middle) {
            const double difference = level(i) - level(middle);
            labels[static_cast<std::size_t>(i)] =
                (difference > 0 ? "+" : "") + value_text(difference);
        }
    return labels;
}

QImage trend_picture(QSize size, const std::vector<TrendPoint>& points,
                     const StatisticsSummary& summary,
                     const std::function<std::string(double)>& value_text,
                     std::optional<std::size_t> marked) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const TrendPlot plot = trend_plot(size, points, summary);
    QPainter p(&image);
    p.setPen(QColor(60, 60, 60));
    for (int i = 0; i <= 4; ++i) {
        const int y = plot.area.top() + i * (plot.area.height() - 1) / 4;
        p.drawLine(plot.area.left(), y, plot.area.right(), y);
    }
    p.drawRect(plot.area.adjusted(0, 0, -1, -1));
    if (points.empty()) {
        p.setPen(Qt::gray);
        p.drawText(plot.area, Qt::AlignCenter, QStringLiteral("No frames yet"));
        return image;
    }
    p.setPen(Qt::gray);
    const std::vector<std::string> labels = trend_axis_labels(plot.low, plot.high, 5, value_text);
    for (int i = 0; i <= 4; ++i) {
        const int y = plot.area.top() + i * (plot.area.height() - 1) / 4;
        p.drawText(QRect(0, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   qs(labels[static_cast<std::size_t>(i)]));
    }
    const double seconds = static_cast<double>(plot.last_ms - plot.first_ms) / 1000;
    p.drawText(QRect(plot.area.left(), plot.area.bottom() + 4, plot.area.width(), 16),
               Qt::AlignLeft, QStringLiteral("0 s"));
    p.drawText(QRect(plot.area.left(), plot.area.bottom() + 4, plot.area.width(), 16),
               Qt::AlignRight, QStringLiteral("%1 s").arg(seconds, 0, 'f', 1));
    // The band first, then the mean, then the values over them.
    const auto level = [&](double v, QRgb colour, Qt::PenStyle style) {
        p.setPen(QPen(QColor::fromRgb(colour), 1, style));
        const int y = plot.y_of(v);
        p.drawLine(plot.area.left(), y, plot.area.right(), y);
    };
    level(summary.mean - summary.deviation, kTrendDeviationColour, Qt::DashLine);
    level(summary.mean + summary.deviation, kTrendDeviationColour, Qt::DashLine);
    level(summary.mean, kTrendMeanColour, Qt::SolidLine);
    p.setPen(QColor::fromRgb(kTrendValueColour));
    QPoint last(plot.x_of(points[0].arrival_ms), plot.y_of(points[0].value));
    p.drawPoint(last);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPoint at(plot.x_of(points[i].arrival_ms), plot.y_of(points[i].value));
        p.drawLine(last, at);
        last = at;
    }
    if (marked && *marked < points.size()) {
        const TrendPoint& m = points[*marked];
        const QPoint at(plot.x_of(m.arrival_ms), plot.y_of(m.value));
        p.setPen(QColor::fromRgb(kTrendMarkColour));
        p.drawLine(at.x(), plot.area.top(), at.x(), plot.area.bottom());
        p.drawEllipse(at, 3, 3);
    }
    return image;
}

} // namespace orvane
