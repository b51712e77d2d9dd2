// Reading numbers from the text of the settings and waveform files, and turning them into the
// integers and singles that the controls and the form hold.

#include "core/panel/front_panel.h"
#include "platform/number_text.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace orvane::testing {
namespace {

constexpr double kHuge = std::numeric_limits<double>::max();

struct ReadCase {
    const char* name;
    std::string text;
    double value;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadNumberTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTable, TakesTheLongestLeadingDecimalNumber) {
    EXPECT_EQ(read_number(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTable,
    ::testing::Values(
        // Framing as the files write it, and the blanks a hand-edited file may hold.
        ReadCase{"WrittenInteger", " 200 ", 200}, ReadCase{"Bare", "200", 200},
        ReadCase{"WrittenNegative", "-3 ", -3}, ReadCase{"WrittenExponent", " 1E-05 ", 1e-05},
        ReadCase{"BlanksTabsLineFeedsAnywhere", "\t2 \n0\t0 ", 200},
        ReadCase{"BlankAfterSign", "- 5", -5}, ReadCase{"BlanksInsideExponent", "1 E - 3", 1e-3},
        ReadCase{"CarriageReturnIsNotABlank", "\r5", 0}, ReadCase{"PlusSign", "+7", 7},
        // Where the number ends.
        ReadCase{"TrailingText", "12abc", 12}, ReadCase{"SecondPoint", "1.2.3", 1.2},
        ReadCase{"CommaIsNoDecimalSeparator", "1,5", 1}, ReadCase{"FractionOnly", ".5", 0.5},
        ReadCase{"NegativeFractionOnly", "-.25", -0.25}, ReadCase{"PointWithoutFraction", "5.", 5},
        ReadCase{"LowerCaseExponent", "2.5e2", 250}, ReadCase{"SignedExponent", "1E+3", 1000},
        ReadCase{"ExponentWithoutDigits", "1E", 1}, ReadCase{"ExponentSignOnly", "1e-", 1},
        ReadCase{"ExponentFollowedByText", "3Ex", 3}, ReadCase{"ExponentWithPoint", "5e2.5", 500},
        ReadCase{"LeadingZeros", "000000000000000000000000000042", 42},
        // No leading number at all.
        ReadCase{"Empty", "", 0}, ReadCase{"OnlyBlanks", " \t\n ", 0}, ReadCase{"Word", "True", 0},
        ReadCase{"PointOnly", ".", 0}, ReadCase{"SignOnly", "-", 0}, ReadCase{"TwoSigns", "+-5", 0},
        ReadCase{"DoubleMinus", "--5", 0}, ReadCase{"ExponentFirst", "E5", 0},
        ReadCase{"PointThenExponent", ".e5", 0}, ReadCase{"Hexadecimal", "0x1F", 0},
        ReadCase{"OldHexPrefix", "&H10", 0}, ReadCase{"Infinity", "inf", 0},
        ReadCase{"NotANumber", "nan", 0}, ReadCase{"SignedInfinity", "-infinity", 0},
        // Beyond what a double holds: as large as a double gets, or nothing.
        ReadCase{"Overflow", "1e400", kHuge}, ReadCase{"NegativeOverflow", "-1E400", -kHuge},
        ReadCase{"Underflow", "1e-400", 0},
        ReadCase{"ExponentBeyondAnyInteger", "1e99999999999999999999", kHuge},
        ReadCase{"NegativeExponentBeyondAnyInteger", "1e-99999999999999999999", 0},
        ReadCase{"UnderflowWithoutExponent", "0." + std::string(400, '0') + "1", 0},
        ReadCase{"OverflowWithoutExponent", std::string(400, '9'), kHuge},
        ReadCase{"LongMantissaOverflowsDespiteNegativeExponent", std::string(400, '9') + "e-5",
                 kHuge},
        ReadCase{"LongMantissaBackInRange", "1" + std::string(400, '0') + "e-400", 1},
        ReadCase{"ZeroWithHugeExponent", "0.000e999", 0}),
    RowName());

TEST(ReadNumber, KeepsDoublePrecision) {
    EXPECT_EQ(read_number("3.14159265358979323846"), 3.14159265358979323846);
    EXPECT_EQ(read_number("0.1"), 0.1);
    EXPECT_NE(read_number("0.1"), static_cast<double>(0.1f));
}

// The files are read alike whatever the user's locale says about decimal commas.
TEST(ReadNumber, IgnoresTheLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const double point = read_number(" 0.5 ");
    const double comma = read_number(" 0,5 ");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(point, 0.5);
    EXPECT_EQ(comma, 0);
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    struct Case {
        double in, out;
    };
    for (const Case& c : {Case{200.5, 200}, Case{201.5, 202}, Case{0.5, 0}, Case{2.5, 2},
                          Case{-0.5, 0}, Case{-1.5, -2}, Case{-2.5, -2}, Case{2.4999999, 2},
                          Case{2.5000001, 3}, Case{0.49999999999999994, 0}, Case{-7.6, -8}})
        EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
}

TEST(ToInt16, HoldsOnlyWhatRoundsIntoTheSixteenBitRange) {
    EXPECT_EQ(to_int16(32767.4), 32767);
    EXPECT_EQ(to_int16(32767.5), std::nullopt); // rounds to 32768
    EXPECT_EQ(to_int16(-32768.5), -32768);      // rounds to the even -32768
    EXPECT_EQ(to_int16(-32769.5), std::nullopt);
    EXPECT_EQ(to_int16(200.5), 200);
    EXPECT_EQ(to_int16(kHuge), std::nullopt);
    EXPECT_EQ(to_int16(-kHuge), std::nullopt);
}

TEST(ClampToInt, RoundsThenHoldsInsideTheRange) {
    struct Case {
        double in;
        int out;
    };
    for (const Case& c : {Case{200.5, 200}, Case{201.5, 202}, Case{99.5, 100}, Case{100.5, 100},
                          Case{500.5, 500}, Case{501, 500}, Case{-3, 100}, Case{1e300, 500},
                          Case{-1e300, 100}, Case{kHuge, 500}, Case{-kHuge, 100}})
        EXPECT_EQ(clamp_to_int(c.in, 100, 500), c.out) << c.in;
}

TEST(ToSingle, TakesTheNearestSingleAndStaysFinite) {
    EXPECT_EQ(to_single(0.02), 0.02f);
    // Halfway between 1 and the next single up would be 1 + 2^-24; three quarters of the way
    // must go up, where cutting the bits off would stay at 1.
    const float next = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(to_single(1.0 + 0.75 * (static_cast<double>(next) - 1.0)), next);
    EXPECT_EQ(to_single(1e39), std::numeric_limits<float>::max());
    EXPECT_EQ(to_single(-kHuge), -std::numeric_limits<float>::max());
    EXPECT_EQ(to_single(1e-50), 0.0f);
}

// Every scale the front panel stores survives a write and a read unchanged, so a saved file
// gives back exactly the readouts it was saved with.
TEST(NumberTextRoundTrip, EveryFrontPanelScaleReadsBackAsItself) {
    for (const VdivRow& r : kVdivRows)
        EXPECT_EQ(to_single(read_number(number_text(r.scale))), r.scale) << number_text(r.scale);
    for (const TbaseRow& r : kTbaseRows)
        EXPECT_EQ(to_single(read_number(number_text(r.scale))), r.scale) << number_text(r.scale);
    for (int position : {-32768, -1, 0, 200, 499, 32767})
        EXPECT_EQ(to_int16(read_number(number_text(position))), position);
}

} // namespace
} // namespace orvane::testing
