#include "core/analysis/stop_condition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace orvane {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string known_names() {
    std::string names;
    for (const MeasurementField& n : kMeasurementFields) {
        names += n.name;
        names += ", ";
    }
    return names + std::string(kClippedField);
}

ParsedStopCondition refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

} // namespace

ParsedStopCondition parse_stop_condition(std::string_view written) {
    const std::string_view text = trimmed(written);
    if (text.empty())
        return refused("it is empty; write for example CH1.vpp>2.5");
    StopCondition c;
    c.text = std::string(text);

    const std::size_t op_at = text.find_first_of("<>=");
    if (op_at == std::string_view::npos)
        return refused("it compares nothing; write for example CH1.vpp>2.5 or CH2.freq<45");
    const std::string_view left = trimmed(text.substr(0, op_at));
    std::string_view rest = text.substr(op_at);

    const std::size_t dot = left.find('.');
    const std::string channel = lower(trimmed(left.substr(0, dot)));
    if (channel != "ch1" && channel != "ch2")
        return refused("'" + std::string(trimmed(left.substr(0, dot))) +
                       "' is not a channel; use CH1 or CH2");
    c.channel = channel == "ch1" ? 1 : 2;
    if (dot == std::string_view::npos)
        return refused("a measurement goes after " + std::string(left) + ", as in " +
                       std::string(left) + ".vpp; the names are " + known_names());
    const std::string name = lower(trimmed(left.substr(dot + 1)));
    const bool clipped = name == kClippedField;
    const bool known =
        clipped || std::any_of(kMeasurementFields.begin(), kMeasurementFields.end(),
                               [&](const MeasurementField& n) { return n.name == name; });
    if (!known)
        return refused("there is no measurement '" + std::string(trimmed(left.substr(dot + 1))) +
                       "'; the names are " + known_names());
    c.quantity = name;

    using Compare = StopCondition::Compare;
    static constexpr std::pair<std::string_view, Compare> kCompares[] = {
        {"<=", Compare::LessOrEqual}, {">=", Compare::GreaterOrEqual}, {"<", Compare::Less},
        {">", Compare::Greater},      {"=", Compare::Equal},
    };
    const auto* op = std::find_if(std::begin(kCompares), std::end(kCompares),
                                  [&](const auto& k) { return rest.starts_with(k.first); });
    rest.remove_prefix(op->first.size());
    c.compare = op->second;
    const std::string_view value = trimmed(rest);

    if (clipped) {
        const std::string answer = lower(value);
        if (c.compare != Compare::Equal || (answer != "yes" && answer != "no"))
            return refused("clipped is yes or no: write " + std::string(left) + "=yes");
        c.threshold = answer == "yes" ? 1 : 0;
        return {c, {}};
    }
    if (c.compare == Compare::Equal)
        return refused("a measured value is never exactly equal to a number; use <, <=, > or >=");
    if (value.empty())
        return refused("a number goes after " + std::string(op->first) + ", in " +
                       (name == "freq"     ? "Hz"
                        : name == "period" ? "s"
                        : name == "duty"   ? "a fraction from 0 to 1"
                                           : "V"));
    double number = 0;
    const char* const end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || !std::isfinite(number))
        return refused("'" + std::string(value) + "' is not a number");
    if (stop != end)
        return refused("'" + std::string(value) +
                       "' is not a plain number; write it in base units (V, Hz, s, duty as a "
                       "fraction) without a unit, as in 0.025 for 25 mV");
    c.threshold = number;
    return {c, {}};
}

StopConditionList read_stop_conditions(std::string_view lines) {
    StopConditionList r;
    int number = 0;
    while (!lines.empty() || number == 0) {
        ++number;
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty())
            continue;
        ParsedStopCondition parsed = parse_stop_condition(line);
        if (!parsed.condition)
            return {{},
                    "Line " + std::to_string(number) + ", " + std::string(line) + ": " +
                        parsed.why};
        r.conditions.push_back(std::move(*parsed.condition));
    }
    return r;
}

bool condition_met(const StopCondition& c, const Measurements& ch1, const Measurements& ch2) {
    const Measurements& m = c.channel == 1 ? ch1 : ch2;
    std::optional<double> value;
    if (c.quantity == kClippedField) {
        value = m.clipped ? 1.0 : 0.0;
    } else {
        for (const MeasurementField& n : kMeasurementFields)
            if (n.name == c.quantity)
                value = n.value(m);
    }
    if (!value)
        return false;
    switch (c.compare) {
    case StopCondition::Compare::Less:
        return *value < c.threshold;
    case StopCondition::Compare::LessOrEqual:
        return *value <= c.threshold;
    case StopCondition::Compare::Greater:
        return *value > c.threshold;
    case StopCondition::Compare::GreaterOrEqual:
        return *value >= c.threshold;
    case StopCondition::Compare::Equal:
        return *value == c.threshold;
    }
    return false;
}

const StopCondition* first_condition_met(const std::vector<StopCondition>& conditions,
                                         const Measurements& ch1, const Measurements& ch2) {
    for (const StopCondition& c : conditions)
        if (condition_met(c, ch1, ch2))
            return &c;
    return nullptr;
}

} // namespace orvane
