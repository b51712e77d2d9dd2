#include "core/analysis/measurement_text.h"

#include "core/analysis/measurements.h"
#include "core/analysis/stop_condition.h"

#include <algorithm>

namespace orvane {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

std::string measurement_names_text() {
    std::string names;
    for (const MeasurementField& n : kMeasurementFields) {
        names += n.name;
        names += ", ";
    }
    return names + std::string(kClippedField);
}

std::string
read_each_line(std::string_view lines,
               const std::function<std::optional<std::string>(std::string_view line)>& read) {
    int number = 0;
    while (!lines.empty()) {
        ++number;
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty())
            continue;
        if (const std::optional<std::string> why = read(line))
            return "Line " + std::to_string(number) + ", " + std::string(line) + ": " + *why;
    }
    return {};
}

} // namespace orvane
