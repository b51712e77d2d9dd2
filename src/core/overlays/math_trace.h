#pragma once
// The math trace: the two channels combined sample by sample, in volts, each channel read at its
// own volts/div, and drawn at CH1's volts/div and position.

#include "core/frame/frame_samples.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane {

enum class MathOp : uint8_t { Ch1PlusCh2, Ch1MinusCh2, Ch2MinusCh1, MinusCh1, MinusCh2 };

struct MathChoice {
    MathOp op;
    std::string_view name;  // on the command line
    std::string_view label; // in the menu, the tooltip, the measurements and the exports
};

// In the order the menu offers them.
inline constexpr std::array<MathChoice, 5> kMathChoices{{
    {MathOp::Ch1PlusCh2, "ch1+ch2", "CH1 + CH2"},
    {MathOp::Ch1MinusCh2, "ch1-ch2", "CH1 - CH2"},
    {MathOp::Ch2MinusCh1, "ch2-ch1", "CH2 - CH1"},
    {MathOp::MinusCh1, "-ch1", "-CH1"},
    {MathOp::MinusCh2, "-ch2", "-CH2"},
}};

// Letter case and blanks do not matter: "CH1 - CH2" names the same trace as "ch1-ch2".
std::optional<MathOp> math_op_named(std::string_view name);
const MathChoice& math_choice(MathOp op);

double math_value(MathOp op, double ch1_volts, double ch2_volts);

struct MathSamples {
    std::array<double, kFramePairs> volts{};
    // A sample of a channel it is made of sits at the end of its range.
    bool clipped = false;

    std::span<const double> drawn_volts() const {
        return std::span<const double>(volts).subspan(kFirstDrawnSample);
    }
};

MathSamples math_samples(const FrameSamples& frame, MathOp op);

// The screen rows of the math trace before CH1's position is added, as a CH1 sample of the same
// volts would lie (0 V where CH1's mid-scale lies). Like a channel's samples they are held
// within the rows of the lowest and the highest count (399 and -598), which lie off the screen
// at any position: a sum of two 5 V/div channels at 25 mV/div leaves the screen as a cut
// channel does. Nothing when CH1's volts/div gives no row (a file's scale of 0, infinite or not
// a number).
inline constexpr int32_t kMathLowestRow = 399;   // sample_row(0)
inline constexpr int32_t kMathHighestRow = -598; // sample_row(0xFFFF)
std::optional<std::array<int32_t, kFramePairs>> math_rows(const MathSamples& math, float Ch1_scale);

// The rows held within the graticule (y 6 to 406) once CH1's position `Vposch1` is added: a
// sum or difference often spans more than CH1 alone, and beyond the graticule it would leave the
// screen unseen. Held, it runs along the top or bottom line where it is cut, as a channel that
// goes beyond its range lies along the end of it, so the user sees both that and where.
inline constexpr int32_t kGraticuleTop = 6;
inline constexpr int32_t kGraticuleBottom = 406;
std::array<int32_t, kFramePairs> rows_within_graticule(std::array<int32_t, kFramePairs> rows,
                                                       int Vposch1);

} // namespace orvane
