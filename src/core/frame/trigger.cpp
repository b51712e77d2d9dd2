#include "core/frame/trigger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orvane {

namespace {

// A division is 50 screen units; volts_per_count gives volts a count for a volts per unit.
constexpr double kUnitsPerDivision = 50;

double counts_per_division() {
    return kUnitsPerDivision / volts_per_count(1.0f);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<double> number_named(std::string_view text) {
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The most a level can be from 0 V and still mean a place on the signal: the counts reach a
// little over ten divisions either way.
constexpr double kMostLevelDivisions = 20;

std::string shortest(double v) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

} // namespace

int trigger_column(double position) {
    const double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.5;
    return kTriggerLeftColumn +
           static_cast<int>(std::lround(p * (kTriggerRightColumn - kTriggerLeftColumn)));
}

std::optional<TriggerPoint> find_trigger(const FrameCounts& frame, const TriggerSettings& s,
                                         float volts_per_unit) {
    if (!(volts_per_unit > 0) || !std::isfinite(s.level) || !std::isfinite(s.hysteresis))
        return std::nullopt;
    const double level = kZeroRaw + s.level / volts_per_count(volts_per_unit);
    const double band = std::max(s.hysteresis, 0.0) * counts_per_division();
    const auto& samples = s.source == TriggerSource::Ch1 ? frame.ch1 : frame.ch2;
    // Falling edges are rising ones of the mirrored trace, so one search serves both.
    const bool rising = s.slope == TriggerSlope::Rising;
    const double sign = rising ? 1 : -1;
    const double at = sign * level;
    const double arm = at - band;
    const double column = trigger_column(s.position);

    std::optional<TriggerPoint> best;
    bool armed = false;
    for (int k = kFirstDrawnSample; k <= kLastDrawnSample; ++k) {
        const double v = sign * samples[static_cast<std::size_t>(k)];
        if (!armed) {
            // Strictly below the level even without a band, so that the sample before the edge
            // is always on the other side of it.
            armed = v <= arm && v < at;
            continue;
        }
        if (v < at)
            continue;
        armed = false;
        const double before = sign * samples[static_cast<std::size_t>(k - 1)];
        const double crossing = (k - 1) + (at - before) / (v - before);
        const int shift = static_cast<int>(std::floor(column - crossing + 0.5));
        if (!best || std::abs(shift) < std::abs(best->shift))
            best = TriggerPoint{crossing, shift};
        // Every later edge lies further right, so none is nearer the column.
        if (shift <= 0)
            break;
    }
    return best;
}

DrawnColumns drawn_columns(int shift) {
    return {std::max(kFirstDrawnSample, kFirstDrawnSample + shift),
            std::min(kLastDrawnSample, kLastDrawnSample + shift)};
}

FrameRows shifted(const FrameRows& rows, int shift) {
    // An empty column is never drawn; the row of value 0 keeps it harmless all the same.
    return {shifted(rows.ch1, shift, int32_t{399}), shifted(rows.ch2, shift, int32_t{399})};
}

float source_scale(const TriggerSettings& s, const PanelSettings& panel) {
    return s.source == TriggerSource::Ch1 ? panel.Ch1_scale : panel.Ch2_scale;
}

AlignedFrame aligned_frame(const FrameCounts& counts, const FrameRows& rows,
                           const TriggerSettings& s, const PanelSettings& panel) {
    AlignedFrame a{find_trigger(counts, s, source_scale(s, panel)), rows, {}};
    if (a.point) {
        a.rows = shifted(rows, a.point->shift);
        a.columns = drawn_columns(a.point->shift);
    }
    return a;
}

int32_t level_row(const TriggerSettings& s, float volts_per_unit) {
    const double counts = volts_per_unit > 0 && std::isfinite(s.level)
                              ? std::round(kZeroRaw + s.level / volts_per_count(volts_per_unit))
                              : double{kZeroRaw};
    return sample_row(static_cast<uint16_t>(std::clamp(counts, 0.0, 65535.0)));
}

std::string level_text(double volts, float volts_per_unit) {
    const double unit = volts_per_unit > 0 ? static_cast<double>(volts_per_unit) : 0.02;
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(unit) - 1e-6)), 0, 6);
    char text[48];
    std::snprintf(text, sizeof text, "%.*f V", decimals, volts);
    std::string out = text;
    // A level that rounds to nothing is 0 V, not "-0.00 V".
    if (out[0] == '-' && out.find_first_not_of("-0. V") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string trigger_state_text(const TriggerSettings& s, float volts_per_unit, bool triggered) {
    static constexpr const char* kModes[] = {"Auto", "Normal", "Single"};
    return std::string("Trigger ") + (s.source == TriggerSource::Ch1 ? "CH1" : "CH2") +
           (s.slope == TriggerSlope::Rising ? " rising" : " falling") + " at " +
           level_text(s.level, volts_per_unit) + ", " + kModes[static_cast<int>(s.mode)] +
           (triggered ? ", triggered" : ", untriggered");
}

std::string trigger_outcome_text(const TriggerOutcome& outcome) {
    if (!outcome.point)
        return "untriggered";
    char text[48];
    std::snprintf(text, sizeof text, "triggered at %.2f", outcome.point->crossing);
    return text;
}

std::optional<TriggerSettings> trigger_named(std::string_view text) {
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        fields.push_back(lower(text.substr(from, comma - from)));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    if (fields.size() < 3 || fields.size() > 6)
        return std::nullopt;
    TriggerSettings s;
    if (fields[0] == "ch1")
        s.source = TriggerSource::Ch1;
    else if (fields[0] == "ch2")
        s.source = TriggerSource::Ch2;
    else
        return std::nullopt;
    if (fields[1] == "rising")
        s.slope = TriggerSlope::Rising;
    else if (fields[1] == "falling")
        s.slope = TriggerSlope::Falling;
    else
        return std::nullopt;
    std::string_view level = fields[2];
    double scale = 1;
    if (ends_with(level, "mv")) {
        level.remove_suffix(2);
        scale = 1e-3;
    } else if (ends_with(level, "v")) {
        level.remove_suffix(1);
    }
    const std::optional<double> volts = number_named(level);
    // Past twenty divisions of the coarsest volts/div no frame can reach it.
    if (!volts || std::abs(*volts * scale) > kMostLevelDivisions * 5)
        return std::nullopt;
    s.level = *volts * scale;
    bool position = false, mode = false, hysteresis = false;
    for (size_t i = 3; i < fields.size(); ++i) {
        std::string_view f = fields[i];
        if (ends_with(f, "%")) {
            f.remove_suffix(1);
            const std::optional<double> percent = number_named(f);
            if (position || !percent || *percent < 0 || *percent > 100)
                return std::nullopt;
            s.position = *percent / 100;
            position = true;
        } else if (f.starts_with("hyst=")) {
            f.remove_prefix(5);
            if (ends_with(f, "div"))
                f.remove_suffix(3);
            const std::optional<double> divisions = number_named(f);
            if (hysteresis || !divisions || *divisions < 0 || *divisions > kMostHysteresisDivisions)
                return std::nullopt;
            s.hysteresis = *divisions;
            hysteresis = true;
        } else if (!mode && (f == "auto" || f == "normal" || f == "single")) {
            s.mode = f == "auto"     ? TriggerMode::Auto
                     : f == "normal" ? TriggerMode::Normal
                                     : TriggerMode::Single;
            mode = true;
        } else {
            return std::nullopt;
        }
    }
    return s;
}

std::string trigger_name(const TriggerSettings& s) {
    static constexpr const char* kModes[] = {"auto", "normal", "single"};
    return std::string(s.source == TriggerSource::Ch1 ? "ch1" : "ch2") +
           (s.slope == TriggerSlope::Rising ? ",rising," : ",falling,") + shortest(s.level) + "," +
           shortest(s.position * 100) + "%," + kModes[static_cast<int>(s.mode)] +
           ",hyst=" + shortest(s.hysteresis);
}

} // namespace orvane
