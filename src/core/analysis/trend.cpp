#include "core/analysis/trend.h"

#include <QDateTime>

#include <charconv>

namespace orvane {

namespace {

constexpr const char* kTraceTitles[] = {"CH1", "CH2", "Math"};
constexpr const char* kTraceKeys[] = {"ch1", "ch2", "math"};

} // namespace

std::string trend_title(const TrendChoice& c) {
    std::string row(kMeasurementRows[c.field]);
    for (char& ch : row)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return std::string(kTraceTitles[static_cast<std::size_t>(c.trace)]) + ' ' + row;
}

std::string trend_key(const TrendChoice& c) {
    return std::string(kTraceKeys[static_cast<std::size_t>(c.trace)]) + '_' +
           std::string(kMeasurementFields[c.field].name);
}

StatisticsSummary trend_summary(const std::vector<TrendPoint>& points) {
    RunningStatistics s;
    for (const TrendPoint& p : points)
        s.add(p.value);
    return s.summary();
}

std::string trend_csv(const TrendChoice& choice, const std::vector<TrendPoint>& points) {
    std::string out = "time," + trend_key(choice) + '\n';
    char buffer[32];
    for (const TrendPoint& p : points) {
        out += QDateTime::fromMSecsSinceEpoch(p.arrival_ms, Qt::UTC)
                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                   .toStdString();
        out += ',';
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, p.value).ptr);
        out += '\n';
    }
    return out;
}

std::string trend_value_text(std::size_t field, double value) {
    switch (field) {
    case 5:
        return hertz_text(value);
    case 6:
        return seconds_text(value);
    case 7:
        return duty_text(value);
    default:
        return volts_text(value);
    }
}

} // namespace orvane
