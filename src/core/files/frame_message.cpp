#include "core/files/frame_message.h"

#include "core/analysis/measurement_table.h"
#include "core/frame/frame_samples.h"
#include "platform/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvane {

namespace {

std::string json_text(const std::string& text) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// The panel's texts are padded to their field ("  1 V"); a message carries the value.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

std::string volts_array(std::span<const double> volts) {
    std::string out = "[";
    for (std::size_t i = 0; i < volts.size(); ++i) {
        if (i > 0)
            out += ',';
        out += decimal_text(volts[i], 6);
    }
    return out + ']';
}

} // namespace

std::string frame_message(const LoggedFrame& f, bool samples) {
    const MeasurementRow row{log_time_text(f.arrival_ms), f.ch1, f.ch2, std::nullopt};
    std::string line = measurement_json_line("time", row);
    line.resize(line.size() - 2); // "}\n"
    const PanelSettings& p = f.snapshot.panel;
    line += std::string(",\"whole\":") + (f.whole ? "true" : "false") +
            ",\"ch1_vdiv\":" + json_text(trimmed(p.Ch1_vdiv_str)) +
            ",\"ch2_vdiv\":" + json_text(trimmed(p.Ch2_vdiv_str)) +
            ",\"tbase\":" + json_text(trimmed(p.Tbase_str));
    if (samples) {
        const FrameSamples s =
            frame_samples(f.snapshot.Rx_data, p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
        line += ",\"sample_interval\":" + decimal_text(p.Tbase_scale, 6) +
                ",\"ch1_v\":" + volts_array(s.ch1.drawn_volts()) +
                ",\"ch2_v\":" + volts_array(s.ch2.drawn_volts());
    }
    return line + '}';
}

} // namespace orvane
