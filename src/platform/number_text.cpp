#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orvane {

namespace {

std::string framed(std::string digits, bool negative) {
    std::string out;
    out.reserve(digits.size() + 2);
    out.push_back(negative ? '-' : ' ');
    out.append(digits);
    out.push_back(' ');
    return out;
}

} // namespace

std::string number_text(int value) {
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    return framed(std::to_string(magnitude), value < 0);
}

std::string number_text(float value) {
    const bool negative = std::signbit(value) && value != 0.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::general, 7);
    std::string digits(buffer, result.ptr);
    // Exponent form as the files have always had it: a capital E, a sign and two digits.
    std::replace(digits.begin(), digits.end(), 'e', 'E');
    return framed(std::move(digits), negative);
}

std::string decimal_text(double value, int significant) {
    if (value == 0.0)
        return "0"; // also for -0, which a spreadsheet would show as "-0"
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significant);
    return std::string(buffer, result.ptr);
}

long long decimal_magnitude(std::string_view number) {
    constexpr long long kFar = 1'000'000'000'000LL; // beyond any mantissa a line can hold
    const std::size_t e = number.find_first_of("Ee");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        const bool negative = j < number.size() && number[j] == '-';
        if (j < number.size() && (number[j] == '+' || number[j] == '-'))
            ++j;
        for (; j < number.size() && exponent < kFar; ++j)
            exponent = exponent * 10 + (number[j] - '0');
        if (negative)
            exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return -kFar;
    const long long lead = first < point ? static_cast<long long>(point - first) - 1
                                         : -static_cast<long long>(first - point);
    return lead + exponent;
}

double read_number(std::string_view text) {
    std::string kept;
    kept.reserve(std::min<std::size_t>(text.size(), 64));
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        kept.push_back(c);
    }
    // The longest prefix of the form [sign] digits [. digits] [E|e [sign] digits].
    std::size_t i = 0;
    const std::size_t n = kept.size();
    bool negative = false;
    if (i < n && (kept[i] == '+' || kept[i] == '-')) {
        negative = kept[i] == '-';
        ++i;
    }
    const std::size_t mantissa_start = i;
    std::size_t digits = 0;
    while (i < n && kept[i] >= '0' && kept[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && kept[i] == '.') {
        ++i;
        while (i < n && kept[i] >= '0' && kept[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    std::size_t end = i;
    if (i < n && (kept[i] == 'E' || kept[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < n && (kept[j] == '+' || kept[j] == '-'))
            ++j;
        const std::size_t exp_digits_start = j;
        while (j < n && kept[j] >= '0' && kept[j] <= '9')
            ++j;
        if (j > exp_digits_start)
            end = j;
    }
    std::string number = kept.substr(mantissa_start, end - mantissa_start);
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Tiny magnitudes are 0; huge ones are as large as a double gets.
        value = decimal_magnitude(number) < 0 ? 0.0 : std::numeric_limits<double>::max();
    }
    return negative ? -value : value;
}

double round_half_even(double value) {
    return std::nearbyint(value);
}

std::optional<int16_t> to_int16(double value) {
    const double r = round_half_even(value);
    if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max()))
        return std::nullopt;
    return static_cast<int16_t>(r);
}

int clamp_to_int(double value, int lo, int hi) {
    const double r = round_half_even(value);
    if (!(r >= lo))
        return lo;
    if (r > hi)
        return hi;
    return static_cast<int>(r);
}

float to_single(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::max();
    if (value < -kMax)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

} // namespace orvane
