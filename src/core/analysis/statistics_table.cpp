#include "core/analysis/statistics_table.h"

#include "platform/number_text.h"

namespace orvane {

namespace {

struct Trace {
    StatisticsTrace trace;
    std::string_view line; // as measurement_line names it
    std::string_view key;  // as the table's keys start
};
constexpr Trace kTraces[] = {{StatisticsTrace::Ch1, "CH1", "ch1"},
                             {StatisticsTrace::Ch2, "CH2", "ch2"},
                             {StatisticsTrace::Math, "MATH", "math"}};

std::size_t traces(bool math) {
    return math ? 3 : 2;
}

// A statistic of a summary, by its place in kStatisticNames; nothing where no frame had it.
std::optional<double> statistic(const StatisticsSummary& s, std::size_t which) {
    if (which == 0)
        return static_cast<double>(s.count);
    if (s.count == 0)
        return std::nullopt;
    const double values[] = {s.mean, s.minimum, s.maximum, s.deviation};
    return values[which - 1];
}

std::string number(std::optional<double> v, const char* none) {
    return v ? decimal_text(*v, 6) : std::string(none);
}

} // namespace

std::string statistics_text(const FrameStatistics& stats, bool math,
                            std::optional<std::size_t> failed) {
    const std::size_t frames = stats.frames();
    std::string text = "summary: " + std::to_string(frames) + (frames == 1 ? " file" : " files");
    if (failed)
        text += ", " + std::to_string(*failed) + " outside its limits";
    text += '\n';
    for (std::size_t t = 0; t < traces(math); ++t)
        for (std::size_t k = 0; k < kStatisticNames.size(); ++k) {
            text += "summary: ";
            text += kTraces[t].line;
            text += ' ';
            text += kStatisticNames[k];
            for (std::size_t f = 0; f < kMeasurementFields.size(); ++f) {
                text += ' ';
                text += kMeasurementFields[f].name;
                text += '=';
                text += number(statistic(stats.of(kTraces[t].trace, f).summary(), k), "-");
            }
            text += '\n';
        }
    return text;
}

// The CSV's columns are the channels' values, the channels' clipped flags, then the math
// trace's values and flag: the statistics follow the same order.
std::string statistics_csv_rows(const FrameStatistics& stats, bool math) {
    std::string rows;
    for (std::size_t k = 0; k < kStatisticNames.size(); ++k) {
        rows += "summary ";
        rows += kStatisticNames[k];
        const auto values = [&](StatisticsTrace trace) {
            for (std::size_t f = 0; f < kMeasurementFields.size(); ++f)
                rows += ',' + number(statistic(stats.of(trace, f).summary(), k), "-");
        };
        values(StatisticsTrace::Ch1);
        values(StatisticsTrace::Ch2);
        rows += ",-,-";
        if (math) {
            values(StatisticsTrace::Math);
            rows += ",-";
        }
        rows += '\n';
    }
    return rows;
}

std::string statistics_json_line(const FrameStatistics& stats, bool math,
                                 std::optional<std::size_t> failed) {
    std::string line = "{\"summary\":{\"files\":" + std::to_string(stats.frames());
    if (failed)
        line += ",\"failed\":" + std::to_string(*failed);
    for (std::size_t t = 0; t < traces(math); ++t)
        for (std::size_t f = 0; f < kMeasurementFields.size(); ++f) {
            line += ",\"";
            line += kTraces[t].key;
            line += '_';
            line += kMeasurementFields[f].name;
            line += "\":{";
            const StatisticsSummary s = stats.of(kTraces[t].trace, f).summary();
            for (std::size_t k = 0; k < kStatisticNames.size(); ++k) {
                if (k > 0)
                    line += ',';
                line += '"';
                line += kStatisticNames[k];
                line += "\":" + number(statistic(s, k), "null");
            }
            line += '}';
        }
    return line + "}}\n";
}

} // namespace orvane
