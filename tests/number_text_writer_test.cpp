// Writing numbers as text: the same framing for the settings file, the waveform file and the
// screen readouts, whatever the user's locale says about decimal commas.

#include "core/panel/readouts.h"
#include "platform/number_text.h"
#include "support/row_name.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

namespace orvane::testing {
namespace {

struct IntCase {
    const char* name;
    int value;
    std::string text;
};

// Test names show the row, not its bytes.
std::ostream& operator<<(std::ostream& os, const IntCase& c) {
    return os << c.name;
}

class WriteInteger : public ::testing::TestWithParam<IntCase> {};

TEST_P(WriteInteger, BlankOrMinusThenDigitsThenBlank) {
    EXPECT_EQ(number_text(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteInteger,
    ::testing::Values(IntCase{"Zero", 0, " 0 "}, IntCase{"Port", 3, " 3 "},
                      IntCase{"Negative", -7, "-7 "}, IntCase{"Int16Max", 32767, " 32767 "},
                      IntCase{"Int16Min", -32768, "-32768 "},
                      IntCase{"Int32Max", std::numeric_limits<int>::max(), " 2147483647 "},
                      // No magnitude to negate: the writer must not overflow on it.
                      IntCase{"Int32Min", std::numeric_limits<int>::min(), "-2147483648 "}),
    RowName());

struct FloatCase {
    const char* name;
    float value;
    std::string text;
};

// Test names show the row, not its bytes.
std::ostream& operator<<(std::ostream& os, const FloatCase& c) {
    return os << c.name;
}

class WriteSingle : public ::testing::TestWithParam<FloatCase> {};

TEST_P(WriteSingle, GeneralFormWithSevenSignificantDigits) {
    EXPECT_EQ(number_text(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSingle,
    ::testing::Values(FloatCase{"WholeNumberHasNoPoint", 8.0f, " 8 "},
                      FloatCase{"Zero", 0.0f, " 0 "},
                      // A negative zero is not negative: no minus sign.
                      FloatCase{"NegativeZero", -0.0f, " 0 "},
                      FloatCase{"Negative", -2.5f, "-2.5 "}, FloatCase{"Scale", 0.02f, " 0.02 "},
                      FloatCase{"Tenth", 0.1f, " 0.1 "},
                      FloatCase{"FourPlaces", 0.0015f, " 0.0015 "},
                      FloatCase{"SmallestFixed", 0.0001f, " 0.0001 "},
                      FloatCase{"ExponentBelowTenThousandth", 0.00001f, " 1E-05 "},
                      FloatCase{"SevenDigitsRounded", 33333.336f, " 33333.34 "},
                      FloatCase{"ThirdHasSevenDigits", 1.0f / 3.0f, " 0.3333333 "},
                      FloatCase{"SevenDigitInteger", 1234567.0f, " 1234567 "},
                      FloatCase{"EightDigitsGoExponent", 12345678.0f, " 1.234568E+07 "},
                      FloatCase{"TrailingZerosDropped", 100000.0f, " 100000 "},
                      FloatCase{"Largest", std::numeric_limits<float>::max(), " 3.402823E+38 "},
                      FloatCase{"NegativeExponentForm", -0.000012345678f, "-1.234568E-05 "}),
    RowName());

// A comma locale, set both for the C library and for Qt, for the length of one test.
class CommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_c_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (locale-gen de_DE.UTF-8)";
        }
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        saved_qt_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        changed_ = true;
    }
    void TearDown() override {
        if (!changed_)
            return;
        QLocale::setDefault(saved_qt_);
        std::setlocale(LC_ALL, saved_c_.c_str());
    }

  private:
    std::string saved_c_;
    QLocale saved_qt_;
    bool changed_ = false;
};

TEST_F(CommaLocale, DecimalSeparatorStaysAPoint) {
    // The locale is really in force: a writer built on printf or QString would show a comma.
    char c_text[16];
    std::snprintf(c_text, sizeof c_text, "%.1f", 2.5);
    ASSERT_EQ(std::string(c_text), "2,5");
    ASSERT_EQ(QLocale().toString(2.5).toStdString(), "2,5");

    EXPECT_EQ(number_text(2.5f), " 2.5 ");
    EXPECT_EQ(number_text(0.00001f), " 1E-05 ");
    EXPECT_EQ(number_text(12345678.0f), " 1.234568E+07 ");
    // No digit grouping either.
    EXPECT_EQ(number_text(1234567), " 1234567 ");
    EXPECT_EQ(number_text(1234567.0f), " 1234567 ");
    EXPECT_EQ(voltage_readout(1, 0.0015f), "dV1=  0.0015  V");
    EXPECT_EQ(frequency_readout(33333.336f), "F=  33333.34  Hz");
}

} // namespace
} // namespace orvane::testing
