#pragma once
// The shown frame as CSV for a spreadsheet or a plot script.

#include "core/frame_samples.h"

#include <string>
#include <string_view>

namespace orvane {

struct ExportHeader {
    std::string source;       // where the frame came from: a port, a waveform file
    std::string date;         // when it was exported, as the caller words it
    std::string Ch1_vdiv_str; // the volts/div labels as the screen shows them
    std::string Ch2_vdiv_str;
    std::string Tbase_str;
};

// Comment lines starting with "#" (source, date, volts/div, time base, the zero convention and
// which samples are included), a line of column names, then one row per drawn sample: index,
// time in seconds, raw CH1, raw CH2, CH1 volts, CH2 volts. Lines end in CR LF; numbers have a
// point for decimals whatever the locale.
std::string samples_csv(const FrameSamples& frame, const ExportHeader& header);

} // namespace orvane
