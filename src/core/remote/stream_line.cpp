#include "core/remote/stream_line.h"

#include "core/analysis/measurement_table.h"
#include "core/analysis/measurements.h"
#include "core/remote/scpi_parser.h"

#include <QDateTime>

namespace orvane {

namespace {

void append_volts(std::string& line, const ChannelSamples& channel) {
    bool first = true;
    for (double v : channel.drawn_volts()) {
        line += first ? "" : ",";
        line += scpi_number(v);
        first = false;
    }
}

} // namespace

std::string stream_line(const Frame& frame, uint64_t number) {
    const FrameSamples s = frame.samples();
    const std::string time = QDateTime::fromMSecsSinceEpoch(frame.arrival_ms, Qt::UTC)
                                 .toString(Qt::ISODateWithMs)
                                 .toStdString();
    const MeasurementRow row{time, measure_channel(s.ch1, s.Tbase_scale),
                             measure_channel(s.ch2, s.Tbase_scale)};
    std::string line = measurement_json_line("time", row);
    // Its closing brace and line end go after the samples.
    line.resize(line.size() - 2);
    line += ",\"frame\":" + std::to_string(number) + ",\"ch1\":[";
    append_volts(line, s.ch1);
    line += "],\"ch2\":[";
    append_volts(line, s.ch2);
    line += "]}\n";
    return line;
}

} // namespace orvane
