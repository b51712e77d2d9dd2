// The cursor measurements and their texts, apart from the window.

#include "core/panel/front_panel.h"
#include "core/panel/readouts.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace orvane::testing {
namespace {

struct PlacesCase {
    const char* name;
    float value;
    int32_t factor;
    int32_t scaled;
    float rounded;
};

// Test names show the row, not its bytes.
std::ostream& operator<<(std::ostream& os, const PlacesCase& c) {
    return os << c.name;
}

class RoundToPlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(RoundToPlaces, ScalesInDoubleAndRoundsHalfToEven) {
    const PlacesCase& c = GetParam();
    const Rounded r = round_to_places(c.value, c.factor);
    EXPECT_EQ(r.scaled, c.scaled);
    EXPECT_EQ(r.value, c.rounded);
}

// 0.0625 and 0.03125 are exact in binary, so their products are true ties.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToPlaces,
    ::testing::Values(PlacesCase{"TieGoesDownToEven", 0.0625f, kHertzPlaces, 62, 0.062f},
                      PlacesCase{"TieGoesUpToEven", 0.1875f, kHertzPlaces, 188, 0.188f},
                      PlacesCase{"TieAtFourPlaces", 0.03125f, kVoltPlaces, 312, 0.0312f},
                      PlacesCase{"BelowHalfGoesDown", 0.00004999f, kVoltPlaces, 0, 0.0f},
                      PlacesCase{"SmallestTimeDifference", 0.00001f, kSecondPlaces, 1, 0.00001f},
                      PlacesCase{"LargestFrequency", 100000.0f, kHertzPlaces, 100000000,
                                 100000.0f}),
    RowName());

struct CursorCase {
    const char* name;
    int first, second;
    float scale; // from the front-panel tables
    float difference;
    std::optional<float> hertz; // time differences only
};

// Test names show the row, not its bytes.
std::ostream& operator<<(std::ostream& os, const CursorCase& c) {
    return os << c.name;
}

class Measurements : public ::testing::TestWithParam<CursorCase> {};

TEST_P(Measurements, VoltageAndTimeDifferences) {
    const CursorCase& c = GetParam();
    if (!c.hertz) {
        EXPECT_EQ(voltage_difference(c.first, c.second, c.scale).value, c.difference);
        EXPECT_EQ(voltage_difference(c.second, c.first, c.scale).value, c.difference);
        return;
    }
    const Rounded dt = time_difference(c.first, c.second, c.scale);
    EXPECT_EQ(dt.value, c.difference);
    EXPECT_EQ(time_difference(c.second, c.first, c.scale).value, c.difference);
    if (*c.hertz != 0.0f) {
        EXPECT_EQ(frequency(dt.value).value, *c.hertz);
    }
}

constexpr float k25mV = kVdivRows[0].scale;
constexpr float k1V = kVdivRows[5].scale;
constexpr float k5V = kVdivRows[7].scale;
constexpr float k500us = kTbaseRows[0].scale;
constexpr float k10ms = kTbaseRows[4].scale;

INSTANTIATE_TEST_SUITE_P(
    Cases, Measurements,
    ::testing::Values(CursorCase{"FullHeightAt1V", 0, 400, k1V, 8.0f, std::nullopt},
                      CursorCase{"FullWidthAt10ms", 0, 500, k10ms, 0.1f, 10.0f},
                      CursorCase{"EqualCursorsHaveNoTime", 250, 250, k10ms, 0.0f, 0.0f},
                      CursorCase{"OneUnitAt500us", 0, 1, k500us, 0.00001f, 100000.0f},
                      // 33333.336 is the single nearest to 33333.334; it prints as 33333.34.
                      CursorCase{"ThreeUnitsAt500us", 7, 10, k500us, 0.00003f, 33333.336f},
                      CursorCase{"Difference123At10ms", 100, 223, k10ms, 0.0246f, 40.65f},
                      CursorCase{"Difference123At5V", 0, 123, k5V, 12.3f, std::nullopt},
                      CursorCase{"ThreeUnitsAt25mV", 397, 400, k25mV, 0.0015f, std::nullopt}),
    RowName());

TEST(ReadoutTexts, FrameEachNumberWithTheBlanksAndUnits) {
    EXPECT_EQ(settings_readout("25 mV", "  5 V"), "CH1: 25 mV   CH2:   5 V");
    EXPECT_EQ(timebase_readout("500uS"), "H: 500uS");
    EXPECT_EQ(voltage_readout(1, 8.0f), "dV1=  8  V");
    EXPECT_EQ(voltage_readout(2, 0.0015f), "dV2=  0.0015  V");
    EXPECT_EQ(time_readout(0.00001f), "dT=  1E-05  S    ");
    EXPECT_EQ(frequency_readout(33333.336f), "F=  33333.34  Hz");
    EXPECT_EQ(frequency_readout(std::nullopt), "F= INF");
}

} // namespace
} // namespace orvane::testing
