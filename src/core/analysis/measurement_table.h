#pragma once
// The measurements of many frames as one table for a spreadsheet or a script: CSV with a header,
// or JSON with one object per line.

#include "core/analysis/measurements.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One frame: what names it (a file name, the time it arrived), both channels measured, and the
// math trace where one is drawn.
struct MeasurementRow {
    std::string label;
    Measurements ch1;
    Measurements ch2;
    std::optional<Measurements> math = std::nullopt;
};

// The keys after the label's, in this order: ch1_vpp ch1_max ch1_min ch1_mean ch1_rms ch1_freq
// ch1_period ch1_duty, the same for ch2, then ch1_clipped ch2_clipped; with the math trace, the
// same for it after them all (math_vpp ... math_duty math_clipped), so that the channels'
// columns stay where they are. Volts, hertz, seconds, duty as a share from 0 to 1, six
// significant digits with a point as in measurement_line.
std::vector<std::string> measurement_keys(bool math = false);

// `label_key` names the first column ("file", "time"). One header line, then one line per row;
// a value that is not there is "-", clipped is "yes" or "no"; a label with a comma, a quote or a
// line break is quoted, and so is one that begins with =, +, -, @ or a tab, which a spreadsheet
// would take for a formula. Lines end in LF, so that cut and awk see the last column as it is. The
// rows all have the math trace or none does.
std::string measurement_table_csv(std::string_view label_key,
                                  const std::vector<MeasurementRow>& rows);
std::string measurement_csv_header(std::string_view label_key, bool math = false);
std::string measurement_csv_row(const MeasurementRow& row);

// One JSON object per line, the keys in the CSV's order: numbers as in the CSV, null for a
// value that is not there, clipped true or false.
std::string measurement_json_line(std::string_view label_key, const MeasurementRow& row);

} // namespace orvane
