// The number-text reader on any bytes: against the C library's own conversion of the same
// leading number, and the conversions to the form's integers and singles, with the writer
// read back.

#include "fuzz_support.h"
#include "platform/number_text.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The longest leading [sign] digits [. digits] [E [sign] digits] of `s`, with at least one
// mantissa digit; empty when there is none.
std::string leading_number(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < s.size() && digit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && digit(s[i]); ++i)
            ++digits;
    if (digits == 0)
        return {};
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const size_t first = j;
        while (j < s.size() && digit(s[j]))
            ++j;
        if (j > first)
            end = j;
    }
    return s.substr(0, end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = orvane::read_number(text);
    ORVANE_FUZZ_CHECK(std::isfinite(value), "not finite: %g", value);

    // Blanks, tabs and line feeds do not count wherever they stand.
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            kept.push_back(c);
    ORVANE_FUZZ_CHECK(orvane::read_number(kept) == value, "blanks changed the value");

    // The C library reads the same leading number to the same double; out of its range the
    // reader gives 0 or the largest double instead of a denormal or an infinity.
    const std::string number = leading_number(kept);
    if (number.empty()) {
        ORVANE_FUZZ_CHECK(value == 0.0, "no leading number, yet %g", value);
    } else {
        errno = 0;
        const double want = std::strtod(number.c_str(), nullptr);
        if (errno != ERANGE) {
            ORVANE_FUZZ_CHECK(value == want, "\"%s\": %.17g instead of %.17g", number.c_str(),
                              value, want);
        } else if (std::isinf(want)) {
            ORVANE_FUZZ_CHECK(value == std::copysign(DBL_MAX, want), "\"%s\" overflows to %g",
                              number.c_str(), value);
        } else {
            ORVANE_FUZZ_CHECK(std::fabs(value) <= DBL_MIN, "\"%s\" underflows to %g",
                              number.c_str(), value);
        }
    }

    // To the form's types: half to even, inside the range or refused, never undefined.
    const double rounded = std::nearbyint(value);
    const std::optional<int16_t> i16 = orvane::to_int16(value);
    ORVANE_FUZZ_CHECK(i16.has_value() == (rounded >= -32768 && rounded <= 32767), "to_int16(%g) %s",
                      value, i16 ? "accepted" : "refused");
    if (i16)
        ORVANE_FUZZ_CHECK(*i16 == rounded, "to_int16(%g) = %d", value, *i16);
    for (const auto& [lo, hi] : {std::pair{INT_MIN, INT_MAX}, std::pair{100, 500}}) {
        const int c = orvane::clamp_to_int(value, lo, hi);
        ORVANE_FUZZ_CHECK(c >= lo && c <= hi, "clamp_to_int(%g, %d, %d) = %d", value, lo, hi, c);
        if (rounded >= lo && rounded <= hi)
            ORVANE_FUZZ_CHECK(c == rounded, "clamp_to_int(%g) = %d", value, c);
    }
    const float single = orvane::to_single(value);
    ORVANE_FUZZ_CHECK(std::isfinite(single), "to_single(%g) = %g", value, single);
    if (std::fabs(value) <= FLT_MAX)
        ORVANE_FUZZ_CHECK(single == static_cast<float>(value), "to_single(%g) = %g", value, single);

    // What the writer makes of it reads back: integers exactly, singles to within the seven
    // digits written. (Not always to the same single: next to a power of ten the nearest
    // single to the seven digits can be the neighbour, 1.0000001E+28 -> "1E+28" -> 9.999999E+27.)
    const int whole = orvane::clamp_to_int(value, INT_MIN, INT_MAX);
    const std::string int_text = orvane::number_text(whole);
    ORVANE_FUZZ_CHECK(orvane::read_number(int_text) == whole, "\"%s\" reads back differently",
                      int_text.c_str());
    const std::string single_text = orvane::number_text(single);
    const float again = orvane::to_single(orvane::read_number(single_text));
    ORVANE_FUZZ_CHECK(std::fabs(double(again) - single) <= std::fabs(double(single)) * 1e-6,
                      "%.9g written as \"%s\" reads back as %.9g", single, single_text.c_str(),
                      again);
    return 0;
}
