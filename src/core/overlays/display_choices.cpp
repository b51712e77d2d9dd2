#include "core/overlays/display_choices.h"

#include "core/frame/frame_average.h"

#include <charconv>

namespace orvane {

std::optional<int> average_depth_named(std::string_view text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < kFewestAveraged ||
        n > kMostAveraged)
        return std::nullopt;
    return n;
}

std::string overlays_text(const DisplayChoices& c, std::string_view reference_name, int averaged) {
    std::string text;
    const auto line = [&text](const std::string& s) {
        if (!text.empty())
            text += '\n';
        text += s;
    };
    if (!c.reference.isEmpty())
        line("Reference: " + std::string(reference_name));
    if (c.math)
        line("Math: " + std::string(math_choice(*c.math).label));
    if (c.average > 0) {
        std::string s = "Averaging: " + std::to_string(c.average) + " frames";
        if (averaged < c.average)
            s += " (" + std::to_string(averaged) + " so far)";
        line(s);
    }
    if (c.persistence)
        line(c.persistence->unlimited
                 ? std::string("Persistence: every frame")
                 : "Persistence: " + std::to_string(c.persistence->frames) + " frames");
    return text;
}

} // namespace orvane
