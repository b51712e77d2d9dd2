#include "core/analysis/stop_condition.h"

#include "core/analysis/measurement_text.h"
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvane {

namespace {

ParsedStopCondition refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

// What a unit after the number measures, and its factor to the base unit.
enum class UnitKind { None, Volts, Hertz, Seconds, Share };
struct Unit {
    UnitKind kind = UnitKind::None;
    double factor = 1;
};

UnitKind kind_of(std::string_view quantity) {
    if (quantity == "freq")
        return UnitKind::Hertz;
    if (quantity == "period")
        return UnitKind::Seconds;
    if (quantity == "duty")
        return UnitKind::Share;
    return UnitKind::Volts;
}

std::string_view unit_name(UnitKind kind) {
    switch (kind) {
    case UnitKind::Hertz:
        return "Hz";
    case UnitKind::Seconds:
        return "s";
    case UnitKind::Share:
        return "%";
    default:
        return "V";
    }
}

// The base unit's letters in any case; the prefix as SI writes it, since M and m differ (a
// capital K and a micro sign are taken too).
std::optional<Unit> unit_named(std::string_view u) {
    if (u == "%")
        return Unit{UnitKind::Share, 0.01};
    double factor = 1;
    const auto base_of = [](std::string_view b) -> std::optional<UnitKind> {
        const std::string l = ascii_lower(b);
        if (l == "v")
            return UnitKind::Volts;
        if (l == "hz")
            return UnitKind::Hertz;
        if (l == "s")
            return UnitKind::Seconds;
        return std::nullopt;
    };
    if (const auto kind = base_of(u))
        return Unit{*kind, 1};
    std::string_view base = u;
    if (u.starts_with("\xc2\xb5")) {
        factor = 1e-6;
        base = u.substr(2);
    } else if (!u.empty()) {
        switch (u.front()) {
        case 'u':
            factor = 1e-6;
            break;
        case 'm':
            factor = 1e-3;
            break;
        case 'k':
        case 'K':
            factor = 1e3;
            break;
        case 'M':
            factor = 1e6;
            break;
        default:
            return std::nullopt;
        }
        base = u.substr(1);
    }
    if (const auto kind = base_of(base))
        return Unit{*kind, factor};
    return std::nullopt;
}

bool unit_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%' || u == 0xC2 || u == 0xB5;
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
    const std::string channel = ascii_lower(trimmed(left.substr(0, dot)));
    if (channel != "ch1" && channel != "ch2")
        return refused("'" + std::string(trimmed(left.substr(0, dot))) +
                       "' is not a channel; use CH1 or CH2");
    c.channel = channel == "ch1" ? 1 : 2;
    // A channel alone ("CH1>5") takes its measurement from the unit and the comparison below.
    std::string name;
    if (dot != std::string_view::npos) {
        name = ascii_lower(trimmed(left.substr(dot + 1)));
        const bool known = name == kClippedField ||
                           std::any_of(kMeasurementFields.begin(), kMeasurementFields.end(),
                                       [&](const MeasurementField& n) { return n.name == name; });
        if (!known)
            return refused("there is no measurement '" +
                           std::string(trimmed(left.substr(dot + 1))) + "'; the names are " +
                           measurement_names_text());
    }
    const bool clipped = name == kClippedField;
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
    std::string_view value = trimmed(rest);

    if (clipped) {
        const std::string answer = ascii_lower(value);
        if (c.compare != Compare::Equal || (answer != "yes" && answer != "no"))
            return refused("clipped is yes or no: write " + std::string(left) + "=yes");
        c.threshold = answer == "yes" ? 1 : 0;
        return {c, {}};
    }
    // A unit after the number, with or without a blank: "5 V", "25mV", "45 Hz", "2 ms", "50 %".
    Unit unit;
    std::size_t unit_at = value.size();
    while (unit_at > 0 && unit_char(value[unit_at - 1]))
        --unit_at;
    const std::string_view written_unit = unit_at > 0 ? value.substr(unit_at) : std::string_view();
    if (!written_unit.empty()) {
        const std::optional<Unit> u = unit_named(written_unit);
        if (!u)
            return refused("'" + std::string(written_unit) +
                           "' is not a unit here; use V, mV, Hz, kHz, s, ms, us or %");
        unit = *u;
        value = trimmed(value.substr(0, unit_at));
    }
    if (name.empty()) {
        // A channel alone is its signal: "CH1>5" stops once the trace goes above 5 V anywhere
        // in the frame (its maximum), "CH1<-1" once it goes below -1 V (its minimum); with
        // another unit, the measurement in that unit.
        const bool above = c.compare == Compare::Greater || c.compare == Compare::GreaterOrEqual;
        name = unit.kind == UnitKind::Hertz     ? "freq"
               : unit.kind == UnitKind::Seconds ? "period"
               : unit.kind == UnitKind::Share   ? "duty"
               : above                          ? "max"
                                                : "min";
        c.quantity = name;
    } else if (unit.kind != UnitKind::None && unit.kind != kind_of(name)) {
        return refused(name + " is in " + std::string(unit_name(kind_of(name))) + ", not in '" +
                       std::string(written_unit) + "'");
    }
    if (c.compare == Compare::Equal)
        return refused("a measured value is never exactly equal to a number; use <, <=, > or >=");
    if (value.empty())
        return refused("a number goes after " + std::string(op->first) + ", in " +
                       (name == "freq"     ? "Hz"
                        : name == "period" ? "s"
                        : name == "duty"   ? "a fraction from 0 to 1"
                                           : "V"));
    // A plus is written as often as a minus; from_chars takes only the minus.
    const bool plus =
        value.size() > 1 && value.front() == '+' && value[1] != '-' && value[1] != '+';
    const std::string_view digits = plus ? value.substr(1) : value;
    double number = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    if (error == std::errc::result_out_of_range) {
        const std::string_view magnitude = digits.starts_with('-') ? digits.substr(1) : digits;
        // Taken as 0, "vpp>=1e-400" would stop at a flat trace the user meant to pass.
        if (decimal_magnitude(
                magnitude.substr(0, static_cast<std::size_t>(stop - magnitude.data()))) < 0)
            return refused("'" + std::string(value) +
                           "' is closer to 0 than a number here can be (about 5e-324); write 0 "
                           "if 0 is meant");
        return refused("'" + std::string(value) +
                       "' is larger than a number here can be (about 1.8e308)");
    }
    if (error != std::errc() || !std::isfinite(number))
        return refused("'" + std::string(value) + "' is not a number");
    if (stop != end)
        return refused("'" + std::string(value) +
                       "' is not a plain number; write it with a point for decimals, and a unit "
                       "after it if you like, as in 0.025 or 25 mV");
    c.threshold = number * unit.factor;
    return {c, {}};
}

StopConditionList read_stop_conditions(std::string_view lines) {
    StopConditionList r;
    r.why = read_each_line(lines, [&](std::string_view line) -> std::optional<std::string> {
        ParsedStopCondition parsed = parse_stop_condition(line);
        if (!parsed.condition)
            return parsed.why;
        r.conditions.push_back(std::move(*parsed.condition));
        return std::nullopt;
    });
    if (!r.why.empty())
        r.conditions.clear();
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

std::string stop_status_text(const std::vector<StopCondition>& conditions, bool running,
                             std::string_view fired_by, std::string_view fired_at) {
    if (conditions.empty())
        return {};
    if (running) {
        std::string text = "Stop armed: " + conditions.front().text;
        if (conditions.size() > 1)
            text += " + " + std::to_string(conditions.size() - 1) + " more";
        return text;
    }
    if (fired_by.empty())
        return {};
    std::string text = "Stopped by " + std::string(fired_by);
    if (!fired_at.empty())
        text += " at " + std::string(fired_at);
    return text;
}

const StopCondition* first_condition_met(const std::vector<StopCondition>& conditions,
                                         const Measurements& ch1, const Measurements& ch2) {
    for (const StopCondition& c : conditions)
        if (condition_met(c, ch1, ch2))
            return &c;
    return nullptr;
}

} // namespace orvane
