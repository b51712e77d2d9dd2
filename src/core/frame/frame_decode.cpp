#include "core/frame/frame_decode.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

uint16_t hex_group_value(std::string_view text, int pos) {
    uint32_t value = 0;
    if (pos < 1)
        return 0;
    for (size_t i = static_cast<size_t>(pos - 1), end = i + 4; i < end && i < text.size(); ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<uint16_t>(value);
}

namespace {
// n / 2^bits rounded to the nearest integer, a tie going to the even one.
int32_t shift_half_even(int32_t n, int bits) {
    const int32_t whole = n >> bits; // rounds down, also below zero
    const int32_t rest = n - whole * (1 << bits);
    const int32_t half = 1 << (bits - 1);
    return whole + (rest > half || (rest == half && (whole & 1) != 0) ? 1 : 0);
}
} // namespace

// Both roundings are of exact values (v x 2.5, and 399 - p / 65536 with p below 2^27), so they
// can be done in integers, which costs a fraction of two calls to nearbyint per sample.
int32_t sample_row(uint16_t value) {
    const int32_t s = shift_half_even(5 * int32_t{value}, 1);
    const int32_t p = s * 399;
    return shift_half_even(399 * 65536 - p, 16);
}

namespace {
// Each character's hex value, or kNotHex: four looked up at once and checked together.
constexpr uint8_t kNotHex = 0x80;
constexpr std::array<uint8_t, 256> kHexValue = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const int d = hex_digit(static_cast<char>(c));
        table[static_cast<size_t>(c)] = d < 0 ? kNotHex : static_cast<uint8_t>(d);
    }
    return table;
}();

// The group of four at 0-based `at`, as hex_group_value reads it; `whole` turns false unless all
// four characters are there and are hex digits.
uint16_t group_at(std::string_view text, size_t at, bool& whole) {
    if (at + 4 <= text.size()) {
        const auto value = [&](size_t i) {
            return uint32_t{kHexValue[static_cast<unsigned char>(text[at + i])]};
        };
        const uint32_t d0 = value(0), d1 = value(1), d2 = value(2), d3 = value(3);
        if (((d0 | d1 | d2 | d3) & kNotHex) == 0)
            return static_cast<uint16_t>(d0 << 12 | d1 << 8 | d2 << 4 | d3);
    }
    uint32_t value = 0;
    size_t i = at;
    for (const size_t end = std::min(at + 4, text.size()); i < end; ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    whole = whole && i == at + 4;
    return static_cast<uint16_t>(value);
}
} // namespace

FrameCounts decode_counts(std::string_view text) {
    FrameCounts counts;
    bool whole = true;
    for (size_t k = 0; k < kFramePairs; ++k) {
        counts.ch1[k] = group_at(text, 8 * k, whole);
        counts.ch2[k] = group_at(text, 8 * k + 4, whole);
    }
    counts.whole = whole;
    return counts;
}

FrameRows frame_rows(const FrameCounts& counts) {
    FrameRows rows;
    for (size_t k = 0; k < kFramePairs; ++k) {
        rows.ch1[k] = sample_row(counts.ch1[k]);
        rows.ch2[k] = sample_row(counts.ch2[k]);
    }
    return rows;
}

FrameRows decode_frame(std::string_view text) {
    return frame_rows(decode_counts(text));
}

bool is_whole_frame(std::string_view text) {
    if (text.size() < static_cast<size_t>(kFrameChars))
        return false;
    for (size_t i = 0; i < static_cast<size_t>(kFrameChars); ++i)
        if (hex_digit(text[i]) < 0)
            return false;
    return true;
}

} // namespace orvane
