#include "core/files/sample_export.h"

#include "core/files/file_name_text.h"
#include "core/files/sigrok_session.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

namespace orvane {

namespace {

// The labels are padded to the width of their place on the screen.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string vdiv_line(int channel, std::string_view label, float scale) {
    return "# CH" + std::to_string(channel) + " volts/div: " + line_safe_name(trimmed(label)) +
           " (" + decimal_text(volts_per_count(scale), 7) + " V per count)";
}

} // namespace

std::string samples_csv(const FrameSamples& f, const ExportHeader& h,
                        const std::optional<MathOp>& math) {
    const std::optional<MathSamples> m =
        math ? std::optional<MathSamples>(math_samples(f, *math)) : std::nullopt;
    std::string out;
    out.reserve(64 * kDrawnSampleCount + 1024);
    append_line(out, "# Orvane samples");
    // A name is bytes: a line end in it would end the comment, and the reader would take the
    // rest for the column names.
    append_line(out, "# source: " + line_safe_name(h.source));
    append_line(out, "# date: " + line_safe_name(h.date));
    append_line(out, vdiv_line(1, h.Ch1_vdiv_str, f.Ch1_scale));
    append_line(out, vdiv_line(2, h.Ch2_vdiv_str, f.Ch2_scale));
    append_line(out, "# time base: " + line_safe_name(trimmed(h.Tbase_str)) + " per division (" +
                         decimal_text(f.time(1), 7) + " s per sample)");
    append_line(out, "# zero: raw 32768 (0x8000, mid-scale) is taken as 0 V; the instrument "
                     "does not send its zero level, so volts are relative to mid-scale");
    append_line(out, "# samples " + std::to_string(kFirstDrawnSample) + " to " +
                         std::to_string(kLastDrawnSample) + ", the ones drawn on the screen");
    if (math)
        append_line(out, "# math: " + std::string(math_choice(*math).label) +
                             ", in volts from each channel's own volts/div");
    append_line(out, m ? "index,time_s,ch1_raw,ch2_raw,ch1_v,ch2_v,math_v"
                       : "index,time_s,ch1_raw,ch2_raw,ch1_v,ch2_v");
    std::string row;
    for (int k = kFirstDrawnSample; k <= kLastDrawnSample; ++k) {
        const auto i = static_cast<std::size_t>(k);
        row = std::to_string(k);
        row += ',';
        row += decimal_text(f.time(k), 7);
        row += ',';
        row += std::to_string(f.ch1.raw[i]);
        row += ',';
        row += std::to_string(f.ch2.raw[i]);
        row += ',';
        row += decimal_text(f.ch1.volts[i], 7);
        row += ',';
        row += decimal_text(f.ch2.volts[i], 7);
        if (m) {
            row += ',';
            row += decimal_text(m->volts[i], 7);
        }
        append_line(out, row);
    }
    return out;
}

bool is_sigrok_session_name(std::string_view name) {
    if (name.size() < 3)
        return false;
    const std::string_view end = name.substr(name.size() - 3);
    return end[0] == '.' && (end[1] == 's' || end[1] == 'S') && (end[2] == 'r' || end[2] == 'R');
}

SampleFile sample_file(std::string_view file_name, const FrameSamples& f, const ExportHeader& h,
                       std::time_t written, const std::optional<MathOp>& math) {
    if (!is_sigrok_session_name(file_name))
        return {samples_csv(f, h, math), {}};
    ZipBytes session = sigrok_session(f, written);
    return {std::move(session.bytes), std::move(session.why)};
}

SaveRequest export_samples_request(const QString& proposed) {
    return {QStringLiteral("Export samples"),
            QStringLiteral("CSV file (*.csv)"),
            QStringLiteral("csv"),
            proposed,
            {{QStringLiteral("sigrok session (*.sr)"), QStringLiteral("sr")}}};
}

} // namespace orvane
