#pragma once
// The one way numbers are written as text (settings file, waveform file, screen readouts) and
// the one way they are read back. Both are independent of the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// A blank where the sign stands (a minus for a negative value), the digits, one blank: " 3 ".
std::string number_text(int value);
// The same framing around the general form with at most 7 significant digits: " 0.02 ",
// " 1E-05 ". The decimal separator is always a point.
std::string number_text(float value);

// A plain number for data files: no framing, a point as decimal separator, at most
// `significant` digits, the exponent form ("3e-05") only where the fixed form would be long.
std::string decimal_text(double value, int significant);

// Blanks, tabs and line feeds are ignored wherever they stand; then the longest leading decimal
// number (sign, digits, point, fraction, exponent) is taken; 0 when there is none.
double read_number(std::string_view text);

// The power of ten of the leading significant digit of "digits[.digits][E[sign]digits]": whether
// a number too far out for a double is too small or too large. A long mantissa can outweigh
// the exponent's sign, so the sign alone does not tell.
long long decimal_magnitude(std::string_view number);

// Nearest integer, a tie going to the even neighbour (200.5 -> 200, 201.5 -> 202).
double round_half_even(double value);
// Nothing when the rounded value is outside the 16-bit signed range.
std::optional<int16_t> to_int16(double value);
// Rounded the same way, then held inside [lo, hi].
int clamp_to_int(double value, int lo, int hi);
// The nearest single-precision value; beyond its range the largest finite one of that sign.
float to_single(double value);

} // namespace orvane
