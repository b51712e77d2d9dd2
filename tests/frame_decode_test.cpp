// Decoding the frame text: the value of each hex group and the row it is drawn at.

#include "core/frame/frame_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace orvane::testing {
namespace {

TEST(FrameDecode, GroupValueAndRow) {
    const struct {
        const char* group;
        uint16_t value;
        int32_t row;
    } cases[] = {
        {"0000", 0, 399},   {"0021", 33, 399},      {"1111", 4369, 333},   {"3333", 13107, 200},
        {"6666", 26214, 0}, {"8000", 32768, -100},  {"FFFF", 65535, -598}, {"ffff", 65535, -598},
        {"12G4", 18, 399},  {"1A", 26, 399},        {"", 0, 399},          {"G123", 0, 399},
        {"0001", 1, 399},   {"aBcD", 0xABCD, -270}, {" 123", 0, 399},      {"7FFF", 32767, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const uint16_t v = hex_group_value(c.group, 1);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(sample_row(v), c.row);
    }
}

TEST(FrameDecode, TheFirstRoundingGoesHalfToEven) {
    // s = v * 2.5 ties for every odd v; 1 -> 2, 3 -> 8, 5 -> 12, 33 -> 82.
    const struct {
        uint16_t v;
        int32_t row;
    } cases[] = {{1, 399}, {3, 399}, {5, 399}, {33, 399}, {66, 398}, {65, 398}, {13141, 199}};
    for (const auto& c : cases)
        EXPECT_EQ(sample_row(c.v), c.row) << c.v;
    // The rows fall monotonically over the whole range.
    int32_t previous = sample_row(0);
    for (uint32_t v = 1; v <= 65535; ++v) {
        const int32_t row = sample_row(static_cast<uint16_t>(v));
        ASSERT_LE(row, previous) << v;
        previous = row;
    }
}

// The rule as the instrument's displays state it, in double precision with the default rounding
// (to nearest, ties to even), against the decoder for every value there is.
TEST(FrameDecode, EveryValueGetsTheRowOfBothRoundingsInDouble) {
    for (uint32_t v = 0; v <= 65535; ++v) {
        const auto s = static_cast<int32_t>(std::nearbyint(v * 2.5));
        const auto row = static_cast<int32_t>(std::nearbyint(399.0 - s * 399 / 65536.0));
        ASSERT_EQ(sample_row(static_cast<uint16_t>(v)), row) << v;
    }
}

TEST(FrameDecode, GroupsPastTheEndOfAShortTextAreZero) {
    const std::string text = "12345678ABCD";
    EXPECT_EQ(hex_group_value(text, 1), 0x1234);
    EXPECT_EQ(hex_group_value(text, 5), 0x5678);
    EXPECT_EQ(hex_group_value(text, 9), 0xABCD);
    EXPECT_EQ(hex_group_value(text, 11), 0xCD);
    EXPECT_EQ(hex_group_value(text, 13), 0);
    EXPECT_EQ(hex_group_value(text, 4097), 0);
}

// The one pass over a frame reads every group as hex_group_value does and finds a whole frame
// exactly where is_whole_frame does: a bad character anywhere in the first 4096, or a short
// text, makes it no whole frame; what comes after them does not matter.
TEST(FrameDecode, OnePassGivesEachGroupAndWhetherTheFrameIsWhole) {
    std::string frame;
    for (int k = 0; k < kFramePairs; ++k)
        frame += "12ab" + std::string(1, "0123456789ABCDEF"[k % 16]) + "F0e";
    const std::string cut = frame.substr(0, 4093);
    std::string late_bad = frame;
    late_bad[4095] = 'x';
    std::string early_bad = frame;
    early_bad[9] = ' ';
    std::string high_byte = frame;
    high_byte[14] = '\xe6'; // a character read as negative where char is signed
    const struct {
        const char* name;
        std::string text;
        bool whole;
    } cases[] = {{"whole", frame, true},
                 {"with more after", frame + "zz", true},
                 {"cut short", cut, false},
                 {"bad last character", late_bad, false},
                 {"bad early", early_bad, false},
                 {"byte above 127", high_byte, false},
                 {"empty", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameCounts counts = decode_counts(c.text);
        EXPECT_EQ(counts.whole, c.whole);
        EXPECT_EQ(counts.whole, is_whole_frame(c.text));
        for (int k = 0; k < kFramePairs; ++k) {
            ASSERT_EQ(counts.ch1[static_cast<size_t>(k)], hex_group_value(c.text, 8 * k + 1)) << k;
            ASSERT_EQ(counts.ch2[static_cast<size_t>(k)], hex_group_value(c.text, 8 * k + 5)) << k;
        }
        const FrameRows rows = decode_frame(c.text);
        EXPECT_EQ(rows.ch1[0], sample_row(counts.ch1[0]));
        EXPECT_EQ(rows.ch2[511], sample_row(counts.ch2[511]));
    }
}

} // namespace
} // namespace orvane::testing
