#pragma once
// The shown frame as CSV for a spreadsheet or a plot script.

#include "core/frame/frame_samples.h"
#include "core/overlays/math_trace.h"
#include "platform/save_dialog.h"

#include <optional>

#include <ctime>
#include <string>
#include <string_view>

namespace orvane {

struct ExportHeader {
    std::string source;       // where the frame came from: a port, a waveform file (its bytes)
    std::string date;         // when it was exported, as the caller words it
    std::string Ch1_vdiv_str; // the volts/div labels as the screen shows them
    std::string Ch2_vdiv_str;
    std::string Tbase_str;
};

// Comment lines starting with "#" (source, date, volts/div, time base, the zero convention and
// which samples are included), a line of column names, then one row per drawn sample: index,
// time in seconds, raw CH1, raw CH2, CH1 volts, CH2 volts. Lines end in CR LF; numbers have a
// point for decimals whatever the locale. What the header holds is made line-safe
// (line_safe_name), so that each comment stays one line.
// With a math trace, a comment naming it and a last column of its volts, math_v.
std::string samples_csv(const FrameSamples& frame, const ExportHeader& header,
                        const std::optional<MathOp>& math = std::nullopt);

// "Export samples..." offers the CSV and the sigrok session; the name's suffix says which.
bool is_sigrok_session_name(std::string_view file_name);

struct SampleFile {
    std::string bytes;
    std::string why; // empty when `bytes` is the file, else why there is none
};

// A sigrok session (samples only; stamped `written`) for a name ending in .sr in any case,
// otherwise the CSV with `header` (and the math trace's column, when one is given).
SampleFile sample_file(std::string_view file_name, const FrameSamples& frame,
                       const ExportHeader& header, std::time_t written,
                       const std::optional<MathOp>& math = std::nullopt);

// "Export samples": the CSV first, the sigrok session offered beside it. Whichever the chosen
// name ends in is written (sample_file).
SaveRequest export_samples_request(const QString& proposed);

} // namespace orvane
