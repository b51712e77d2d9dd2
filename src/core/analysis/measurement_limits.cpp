#include "core/analysis/measurement_limits.h"

#include "core/analysis/measurement_text.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace orvane {

namespace {

constexpr std::string_view kClipped = "clipped";
constexpr std::string_view kTo = "..";

ParsedLimit refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

std::string unit_of(std::string_view name) {
    return name == "freq"     ? "Hz"
           : name == "period" ? "s"
           : name == "duty"   ? "a fraction from 0 to 1"
                              : "V";
}

// A whole plain number, or why it is not one.
std::optional<double> number(std::string_view text, std::string& why) {
    text = trimmed(text);
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || !std::isfinite(value)) {
        why = "'" + std::string(text) + "' is not a number";
        return std::nullopt;
    }
    if (stop != end) {
        why = "'" + std::string(text) +
              "' is not a plain number; write it in base units (V, Hz, s, duty as a fraction) "
              "without a unit, as in 0.025 for 25 mV";
        return std::nullopt;
    }
    return value;
}

std::optional<StatisticsTrace> trace_named(std::string_view name) {
    const std::string n = ascii_lower(name);
    if (n == "ch1")
        return StatisticsTrace::Ch1;
    if (n == "ch2")
        return StatisticsTrace::Ch2;
    if (n == "math")
        return StatisticsTrace::Math;
    return std::nullopt;
}

const Measurements* trace_of(StatisticsTrace trace, const FrameMeasurements& m) {
    switch (trace) {
    case StatisticsTrace::Ch1:
        return &m.ch1;
    case StatisticsTrace::Ch2:
        return &m.ch2;
    case StatisticsTrace::Math:
        break;
    }
    return m.math;
}

} // namespace

ParsedLimit parse_limit(std::string_view written) {
    const std::string_view text = trimmed(written);
    if (text.empty())
        return refused("it is empty; write for example CH1.vpp=3.9..4.1 or CH2.freq>=45");
    MeasurementLimit l;
    l.text = std::string(text);

    const std::size_t op_at = text.find_first_of("<>=");
    if (op_at == std::string_view::npos)
        return refused("it gives no limit; write for example CH1.vpp=3.9..4.1 or CH2.freq>=45");
    const std::string_view left = trimmed(text.substr(0, op_at));
    std::string_view rest = text.substr(op_at);

    const std::size_t dot = left.find('.');
    const std::string_view trace = trimmed(left.substr(0, dot));
    const std::optional<StatisticsTrace> t = trace_named(trace);
    if (!t)
        return refused("'" + std::string(trace) + "' is not a trace; use CH1, CH2 or MATH");
    l.trace = *t;
    if (dot == std::string_view::npos)
        return refused("a measurement goes after " + std::string(left) + ", as in " +
                       std::string(left) + ".vpp; the names are " + measurement_names_text());
    const std::string_view written_name = trimmed(left.substr(dot + 1));
    const std::string name = ascii_lower(written_name);
    const bool clipped = name == kClipped;
    if (!clipped && std::none_of(kMeasurementFields.begin(), kMeasurementFields.end(),
                                 [&](const MeasurementField& f) { return f.name == name; }))
        return refused("there is no measurement '" + std::string(written_name) +
                       "'; the names are " + measurement_names_text());
    l.quantity = name;

    const bool two = rest.starts_with("<=") || rest.starts_with(">=");
    const std::string_view op = rest.substr(0, two ? 2 : 1);
    rest.remove_prefix(op.size());
    const std::string_view value = trimmed(rest);
    if (!value.empty() && std::string_view("<>=").find(value.front()) != std::string_view::npos)
        return refused("'" + std::string(op) + value.front() +
                       "' compares nothing; use =LOW..HIGH, <, <=, > or >=");
    if (clipped) {
        const std::string answer = ascii_lower(value);
        if (op != "=" || (answer != "yes" && answer != "no"))
            return refused("clipped is yes or no: write " + std::string(left) + "=no");
        l.clipped = answer == "yes";
        return {l, {}};
    }
    std::string why;
    if (op == "=") {
        const std::size_t to = value.find(kTo);
        if (to == std::string_view::npos)
            return refused("a measured value is never exactly equal to a number; give a range "
                           "as " +
                           std::string(left) + "=LOW..HIGH, or one bound with <, <=, > or >=");
        l.low = number(value.substr(0, to), why);
        if (l.low)
            l.high = number(value.substr(to + kTo.size()), why);
        if (!l.low || !l.high)
            return refused(why);
        if (*l.low > *l.high)
            return refused("the range " + std::string(value) +
                           " is empty: the low end comes first");
        return {l, {}};
    }
    if (value.empty())
        return refused("a number goes after " + std::string(op) + ", in " + unit_of(name));
    const std::optional<double> bound = number(value, why);
    if (!bound)
        return refused(why);
    const bool included = op.size() == 2;
    if (op.front() == '<') {
        l.high = bound;
        l.high_included = included;
    } else {
        l.low = bound;
        l.low_included = included;
    }
    return {l, {}};
}

LimitList read_limits(std::string_view lines) {
    LimitList r;
    r.why = read_each_line(lines, [&](std::string_view line) -> std::optional<std::string> {
        ParsedLimit parsed = parse_limit(line);
        if (!parsed.limit)
            return parsed.why;
        r.limits.push_back(std::move(*parsed.limit));
        return std::nullopt;
    });
    if (!r.why.empty())
        r.limits.clear();
    return r;
}

std::string limits_text(const std::vector<MeasurementLimit>& limits) {
    std::string text;
    for (const MeasurementLimit& l : limits)
        text += l.text + '\n';
    return text;
}

std::optional<double> limited_value(const MeasurementLimit& l, const FrameMeasurements& m) {
    const Measurements* values = trace_of(l.trace, m);
    if (!values)
        return std::nullopt;
    if (l.quantity == kClipped)
        return values->clipped ? 1.0 : 0.0;
    for (const MeasurementField& f : kMeasurementFields)
        if (f.name == l.quantity)
            if (const std::optional<double> v = f.value(*values); v && std::isfinite(*v))
                return v;
    return std::nullopt;
}

bool within_limit(const MeasurementLimit& l, const FrameMeasurements& m) {
    if (l.trace == StatisticsTrace::Math && !m.math)
        return true;
    const std::optional<double> v = limited_value(l, m);
    if (!v)
        return false;
    if (l.quantity == kClipped)
        return (*v != 0) == l.clipped;
    if (l.low && (l.low_included ? *v < *l.low : *v <= *l.low))
        return false;
    if (l.high && (l.high_included ? *v > *l.high : *v >= *l.high))
        return false;
    return true;
}

std::vector<const MeasurementLimit*> broken_limits(const std::vector<MeasurementLimit>& limits,
                                                   const FrameMeasurements& m) {
    std::vector<const MeasurementLimit*> broken;
    for (const MeasurementLimit& l : limits)
        if (!within_limit(l, m))
            broken.push_back(&l);
    return broken;
}

std::string broken_limits_text(const std::vector<const MeasurementLimit*>& broken,
                               const FrameMeasurements& m) {
    std::string text;
    for (const MeasurementLimit* l : broken) {
        if (!text.empty())
            text += ", ";
        const std::optional<double> v = limited_value(*l, m);
        text += l->text + " (" + l->quantity + '=';
        if (l->quantity == kClipped)
            text += v && *v != 0 ? "yes" : "no";
        else
            text += v ? decimal_text(*v, 6) : std::string("-");
        text += ')';
    }
    return text;
}

} // namespace orvane
