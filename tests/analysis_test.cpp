// The frame in volts and seconds, and what is worked out from it: measurements, spectrum, XY
// points and the CSV export.

#include "core/analysis/measurement_table.h"
#include "core/analysis/measurements.h"
#include "core/analysis/spectrum.h"
#include "core/analysis/spectrum_axis.h"
#include "core/analysis/xy_geometry.h"
#include "core/files/sample_export.h"
#include "core/panel/front_panel.h"
#include "drawing/analysis_pictures.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"

#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

// Phase in periods of sample k, counted from the first drawn sample.
double cycles(int k, double period) {
    return (k - kFirstDrawnSample) / period;
}

// 509 drawn samples over exactly 10 periods: whole periods, so mean and RMS are exact.
constexpr double kTenPeriods = kDrawnSampleCount / 10.0;

// Expectations in counts (from mid-scale) and in samples; the test turns them into volts and
// seconds through the volts/div and time base of its row.
struct MeasureCase {
    const char* name;
    Wave wave;
    double max, min, mean, rms;
    double level_tolerance; // counts, for max, min, mean and RMS
    std::optional<double> period_samples;
    std::optional<double> duty;
    double timing_tolerance; // relative, for period and duty
    bool clipped;
};

std::ostream& operator<<(std::ostream& os, const MeasureCase& c) {
    return os << c.name;
}

// A fixed pseudo-random sequence in [-1, 1].
double noise(int k) {
    uint32_t x = static_cast<uint32_t>(k) * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (x % 20001u) / 10000.0 - 1.0;
}

// A sine from phase 0 over `periods` (< 1) of a period, as integrals.
double partial_sine_mean(double amplitude, double periods) {
    const double phi = 2 * std::numbers::pi * periods;
    return amplitude * (1 - std::cos(phi)) / phi;
}
double partial_sine_rms(double amplitude, double periods) {
    const double phi = 2 * std::numbers::pi * periods;
    const double mean_square = 0.5 - std::sin(2 * phi) / (4 * phi);
    const double mean = partial_sine_mean(1, periods);
    return amplitude * std::sqrt(mean_square - mean * mean);
}
// A sine cut symmetrically at +-level: sin^2 up to the cut, level^2 beyond.
double clipped_sine_rms(double amplitude, double level) {
    const double c = level / amplitude;
    const double theta = std::asin(c);
    const double mean_square =
        2 / std::numbers::pi *
        (theta / 2 - std::sin(2 * theta) / 4 + c * c * (std::numbers::pi / 2 - theta));
    return amplitude * std::sqrt(mean_square);
}

const MeasureCase kMeasureCases[] = {
    // Sampled within half a sample of each peak: cos(pi / 50.9) = 0.9981.
    {"Sine", [](int k) { return sine(k, kTenPeriods, 16000); }, 16000, -16000, 0,
     16000 / std::numbers::sqrt2, 32, kTenPeriods, 0.5, 1e-3, false},
    // 30 of every 100 samples high at +7232 counts, the rest at -7768; the last 9 of the 509
    // begin an 11th period, high: 159 high in all.
    {"SquareDuty30",
     [](int k) { return std::fmod(k - kFirstDrawnSample, 50.0) < 15 ? 40000.0 : 25000.0; }, 7232,
     -7768, (159 * 7232.0 - 350 * 7768.0) / 509, 15000 * std::sqrt(159.0 / 509 * (350.0 / 509)),
     0.5, 50, 0.3, 1e-9, false},
    // 1000 counts a sample, 32 up and 32 down; 7 whole periods and 61 samples: RMS near
    // A/sqrt 3.
    {"Triangle",
     [](int k) {
         const int m = (k - kFirstDrawnSample) % 64;
         return 16768.0 + 1000 * (m < 32 ? m : 64 - m);
     },
     // The 61 left over sum to 42000 counts above the mean of a whole period.
     16000, -16000, 42000.0 / 509, 16000 / std::sqrt(3.0), 30, 64, 0.5, 1e-9, false},
    {"Dc", [](int) { return 40000.0; }, 7232, 7232, 7232, 0, 0.5, std::nullopt, std::nullopt, 0,
     false},
    // Held at the top of the range: flat, and clipped.
    {"FlatAtFullScale", [](int) { return 65535.0; }, 32767, 32767, 32767, 0, 0.5, std::nullopt,
     std::nullopt, 0, true},
    // An empty frame reads as raw 0 throughout, as it is drawn.
    {"FlatEmptyFrame", nullptr, -32768, -32768, -32768, 0, 0.5, std::nullopt, std::nullopt, 0,
     true},
    // Noise spanning 9.4 % of the peak-to-peak stays inside the 10 % hysteresis: no extra
    // crossings where the slow edge creeps through the mid-level.
    {"NoisySine", [](int k) { return sine(k, kDrawnSampleCount / 5.0, 16000) + 1500 * noise(k); },
     16000, -16000, 0, 16000 / std::numbers::sqrt2, 1550, kDrawnSampleCount / 5.0, 0.5, 1e-2,
     false},
    // 0.85 of a period: one falling crossing and no whole period.
    {"LessThanOnePeriod", [](int k) { return sine(k, 600, 16000); }, 16000, -16000,
     partial_sine_mean(16000, 509 / 600.0), partial_sine_rms(16000, 509 / 600.0), 20, std::nullopt,
     std::nullopt, 0, false},
    // Driven beyond both ends of the range: 40000 counts cut at 32767.
    {"Clipped", [](int k) { return sine(k, kTenPeriods, 40000); }, 32767, -32768, 0,
     clipped_sine_rms(40000, 32767.5), 40, kTenPeriods, 0.5, 1e-3, true},
};

struct Setting {
    const char* name;
    int vdiv_row;
    int tbase_row;
};
std::ostream& operator<<(std::ostream& os, const Setting& s) {
    return os << s.name;
}
const Setting kSettings[] = {
    {"1V_10ms", kVdiv1000mv, kTime0010ms},
    {"50mV_500us", 1, kTime0500us},
};

class Measure : public ::testing::TestWithParam<std::tuple<MeasureCase, Setting>> {};

TEST_P(Measure, MatchesHandWorkedValues) {
    const auto& [c, setting] = GetParam();
    const float vscale = kVdivRows[static_cast<std::size_t>(setting.vdiv_row)].scale;
    const float tscale = kTbaseRows[static_cast<std::size_t>(setting.tbase_row)].scale;
    const double volt = 2.5 * 399 / 65536 * vscale; // one count
    const std::string text = c.wave ? frame_text(c.wave, c.wave) : std::string();
    const FrameSamples f = frame_samples(text, vscale, vscale, tscale);

    for (const ChannelSamples* ch : {&f.ch1, &f.ch2}) {
        const Measurements m = measure_channel(*ch, tscale);
        const double tol = c.level_tolerance * volt;
        EXPECT_NEAR(m.maximum, c.max * volt, tol);
        EXPECT_NEAR(m.minimum, c.min * volt, tol);
        EXPECT_NEAR(m.peak_to_peak, (c.max - c.min) * volt, 2 * tol);
        EXPECT_NEAR(m.mean, c.mean * volt, tol);
        EXPECT_NEAR(m.ac_rms, c.rms * volt, tol);
        // A trace that does not move has no AC part at all, not a rounding's remainder.
        if (c.max == c.min) {
            EXPECT_EQ(m.ac_rms, 0.0);
        }
        EXPECT_EQ(m.clipped, c.clipped);
        ASSERT_EQ(m.period.has_value(), c.period_samples.has_value());
        ASSERT_EQ(m.frequency.has_value(), c.period_samples.has_value());
        ASSERT_EQ(m.duty.has_value(), c.duty.has_value());
        if (c.period_samples) {
            const double period = *c.period_samples * tscale;
            EXPECT_NEAR(*m.period, period, period * c.timing_tolerance + 1e-12);
            EXPECT_NEAR(*m.frequency, 1 / period, c.timing_tolerance / period + 1e-9);
            EXPECT_NEAR(*m.duty, *c.duty, c.timing_tolerance + 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, Measure,
                         ::testing::Combine(::testing::ValuesIn(kMeasureCases),
                                            ::testing::ValuesIn(kSettings)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::get<1>(row.param).name;
                         });

// A time base that gives no usable sample rate (a hand-edited file's 0, a negative one, none at
// all) gives no period and no frequency, and every format says so alike: "-" in the measured
// line and the CSV, null in the JSON. The duty, a share of the period, needs no rate.
TEST(Measure, TimeBaseWithoutAUsableRateGivesNoPeriodOrFrequency) {
    const Wave wave = [](int k) { return sine(k, kTenPeriods, 16000); };
    const std::string text = frame_text(wave, wave);
    for (const float tbase : {0.0f, -0.0f, -0.0002f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()}) {
        const FrameSamples f = frame_samples(text, 1, 1, tbase);
        const Measurements m = measure_channel(f.ch1, tbase);
        EXPECT_FALSE(m.period) << tbase << ": " << *m.period;
        EXPECT_FALSE(m.frequency) << tbase << ": " << *m.frequency;
        EXPECT_TRUE(m.duty) << tbase;
        const MeasurementRow row{"f", m, m};
        EXPECT_THAT(measurement_line(1, m), HasSubstr(" freq=- period=- duty=0.")) << tbase;
        EXPECT_THAT(measurement_csv_row(row), HasSubstr(",-,-,0.")) << tbase;
        EXPECT_THAT(measurement_json_line("file", row),
                    HasSubstr("\"ch1_freq\":null,\"ch1_period\":null,\"ch1_duty\":0."))
            << tbase;
    }
}

// Each line of the measurements window and of --measure, for a frame whose values are known.
TEST(MeasurementTexts, ScaleUnitsAndShowDashes) {
    EXPECT_EQ(volts_text(0.01234), "12.34 mV");
    EXPECT_EQ(volts_text(-1.5), "-1.500 V");
    EXPECT_EQ(volts_text(0.99999), "1.000 V"); // not "1000 mV"
    EXPECT_EQ(volts_text(-0.00001), "-10.00 uV");
    EXPECT_EQ(volts_text(0), "0.000 V");
    EXPECT_EQ(volts_text(123.456), "123.5 V");
    EXPECT_EQ(seconds_text(0.000509), "509.0 us");
    EXPECT_EQ(seconds_text(0.01018), "10.18 ms");
    EXPECT_EQ(seconds_text(2.5), "2.500 s");
    // Rounding up to the next power of ten keeps four digits: not "100.00 ms".
    EXPECT_EQ(seconds_text(500 * 0.0002f), "100.0 ms");
    EXPECT_EQ(volts_text(9.99999), "10.00 V");
    EXPECT_EQ(hertz_text(1964.636), "1.965 kHz");
    EXPECT_EQ(hertz_text(98.2318), "98.23 Hz");
    EXPECT_EQ(duty_text(0.3), "30.0 %");
    // A peak just under 0 dBV is no negative zero.
    EXPECT_EQ(dbv_text(-0.001), "0.0 dBV");
    EXPECT_EQ(dbv_text(-12.34), "-12.3 dBV");
    for (const std::string& dash :
         {seconds_text(std::nullopt), hertz_text(std::nullopt), duty_text(std::nullopt)})
        EXPECT_EQ(dash, kNoValue);

    Measurements m;
    m.peak_to_peak = 2;
    m.maximum = 1;
    m.minimum = -1;
    m.mean = -0.125;
    m.ac_rms = 0.7071068;
    m.frequency = 1000;
    m.period = 0.001;
    m.duty = 0.5;
    EXPECT_EQ(measurement_line(1, m), "CH1 vpp=2 max=1 min=-1 mean=-0.125 rms=0.707107 freq=1000 "
                                      "period=0.001 duty=0.5 clipped=no");
    m.frequency = m.period = m.duty = std::nullopt;
    m.clipped = true;
    EXPECT_EQ(measurement_line(2, m), "CH2 vpp=2 max=1 min=-1 mean=-0.125 rms=0.707107 freq=- "
                                      "period=- duty=- clipped=yes");
}

// --- spectrum ------------------------------------------------------------------------------

class SpectrumAtTimeBase : public ::testing::TestWithParam<Setting> {};

TEST_P(SpectrumAtTimeBase, SinePeaksInItsBinAtItsLevel) {
    const float tscale = kTbaseRows[static_cast<std::size_t>(GetParam().tbase_row)].scale;
    const float vscale = kVdivRows[static_cast<std::size_t>(GetParam().vdiv_row)].scale;
    const double volt = 2.5 * 399 / 65536 * vscale;
    // 40 cycles in 512 samples: the centre of bin 40.
    const Wave wave = [](int k) { return sine(k, kSpectrumLength / 40.0, 16000); };
    const FrameSamples f = frame_samples(frame_text(wave, wave), vscale, vscale, tscale);
    const Spectrum s = channel_spectrum(f.ch1, tscale);

    ASSERT_EQ(s.dbv.size(), kSpectrumLength / 2 + 1u);
    EXPECT_NEAR(s.bin_hz, 1 / (kSpectrumLength * double{tscale}), 1e-9);
    ASSERT_TRUE(s.peak_bin);
    EXPECT_EQ(*s.peak_bin, 40);
    EXPECT_NEAR(*s.peak_hz(), 40 / (kSpectrumLength * double{tscale}), 1e-6);
    EXPECT_NEAR(s.dbv[40], 20 * std::log10(16000 * volt / std::numbers::sqrt2), 0.05);
    // Far from the peak only the window's leakage and the 16-bit rounding remain.
    EXPECT_LT(s.dbv[120] - s.dbv[40], -60);
}

INSTANTIATE_TEST_SUITE_P(Settings, SpectrumAtTimeBase, ::testing::ValuesIn(kSettings), RowName());

TEST(Spectrum, SquareShowsOddHarmonicsOnly) {
    const float scale = kVdivRows[kVdiv1000mv].scale;
    const float tscale = kTbaseRows[kTime0010ms].scale;
    // 32 samples a period: the fundamental in bin 16, harmonics every 16 bins.
    const Wave square = [](int k) { return (k - kFirstDrawnSample) % 32 < 16 ? 48000.0 : 17536.0; };
    const FrameSamples f = frame_samples(frame_text(square, square), scale, scale, tscale);
    const Spectrum s = channel_spectrum(f.ch1, tscale);

    ASSERT_TRUE(s.peak_bin);
    EXPECT_EQ(*s.peak_bin, 16);
    const double fundamental = s.dbv[16];
    // 1/3, 1/5, 1/7 of the fundamental, as sampled: sin(pi/32) / sin(n pi/32).
    for (int n : {3, 5, 7}) {
        const double expected =
            20 * std::log10(std::sin(std::numbers::pi / 32) / std::sin(n * std::numbers::pi / 32));
        EXPECT_NEAR(s.dbv[static_cast<std::size_t>(16 * n)] - fundamental, expected, 0.3)
            << "harmonic " << n;
    }
    for (int n : {2, 4, 6})
        EXPECT_LT(s.dbv[static_cast<std::size_t>(16 * n)] - fundamental, -40) << "harmonic " << n;
}

TEST(Spectrum, FlatTraceHasItsLevelAtDcAndNoPeak) {
    const float scale = kVdivRows[kVdiv1000mv].scale;
    const double volt = 2.5 * 399 / 65536 * scale;
    const Wave flat = [](int) { return 32768.0 + 1000; };
    const FrameSamples f = frame_samples(frame_text(flat, flat), scale, scale, 0.0002f);
    const Spectrum s = channel_spectrum(f.ch1, 0.0002f);
    EXPECT_FALSE(s.peak_bin);
    EXPECT_FALSE(s.peak_hz());
    EXPECT_NEAR(s.dbv[0], 20 * std::log10(1000 * volt), 0.01);

    const FrameSamples zero =
        frame_samples(frame_text([](int) { return 32768.0; }, [](int) { return 32768.0; }), scale,
                      scale, 0.0002f);
    const Spectrum none = channel_spectrum(zero.ch1, 0.0002f);
    EXPECT_FALSE(none.peak_bin);
    EXPECT_TRUE(std::all_of(none.dbv.begin(), none.dbv.end(),
                            [](double d) { return d == kSpectrumFloorDbv; }));
}

// --- XY ------------------------------------------------------------------------------------

TEST(XyGeometry, EqualTracesLieOnTheDiagonal) {
    const Wave wave = [](int k) { return sine(k, kTenPeriods, 12000); };
    const std::vector<XyPoint> points = xy_points(decode_frame(frame_text(wave, wave)), 300, 300);
    ASSERT_EQ(points.size(), std::size_t{kDrawnSampleCount});
    for (const XyPoint& p : points)
        ASSERT_EQ(p.x + p.y, 2 * kXyMargin + kXyDivision * kXyDivisions) << p.x << "," << p.y;
    // Higher on the screen is further right: the diagonal runs from bottom left to top right.
    const auto [left, right] = std::minmax_element(
        points.begin(), points.end(), [](const XyPoint& a, const XyPoint& b) { return a.x < b.x; });
    EXPECT_GT(left->y, right->y);
    EXPECT_GT(right->x - left->x, 100);
}

TEST(XyGeometry, QuarterPeriodApartGivesAClosedLoop) {
    const double radius_counts = 12000;
    const Wave ch1 = [=](int k) { return sine(k, kTenPeriods, radius_counts); };
    const Wave ch2 = [=](int k) {
        return 32768 + radius_counts * std::cos(2 * std::numbers::pi * cycles(k, kTenPeriods));
    };
    const std::vector<XyPoint> points = xy_points(decode_frame(frame_text(ch1, ch2)), 300, 300);
    // Rows: 12000 counts are 182.6 screen units; mid-scale sits at row -100, so at 200 with the
    // position 300, and at 412 - 200 = 212 across.
    const double radius = radius_counts * 2.5 * 399 / 65536;
    std::array<bool, 8> octants{};
    for (const XyPoint& p : points) {
        const double dx = p.x - 212, dy = p.y - 200;
        EXPECT_NEAR(std::hypot(dx, dy), radius, 1.5) << p.x << "," << p.y;
        const double angle = std::atan2(dy, dx) + std::numbers::pi;
        octants[static_cast<std::size_t>(angle / (std::numbers::pi / 4)) % 8] = true;
    }
    EXPECT_TRUE(std::all_of(octants.begin(), octants.end(), [](bool b) { return b; }));
    // It ends where it began: whole periods.
    EXPECT_LE(std::abs(points.front().x - points.back().x) +
                  std::abs(points.front().y - points.back().y),
              30);
}

// Centred, each channel's mid-scale is the graticule's centre whatever the positions.
TEST(XyGeometry, CentredPutsEachChannelsZeroOnTheCentreLines) {
    const std::string zero = frame_text([](int) { return 32768.0; }, [](int) { return 32768.0; });
    const Wave wave = [](int k) { return sine(k, kTenPeriods, 12000); };
    const std::string sines = frame_text(wave, wave);
    constexpr int kCentre = kXyMargin + kXyDivision * kXyDivisions / 2;
    for (const auto& [Vposch1, Vposch2] :
         {std::pair{100, 300}, std::pair{300, 300}, std::pair{500, 100}}) {
        for (const XyPoint& p : xy_points(decode_frame(zero), Vposch1, Vposch2, true))
            ASSERT_EQ(p, (XyPoint{kCentre, kCentre})) << Vposch1 << "," << Vposch2;
        EXPECT_EQ(xy_points(decode_frame(sines), Vposch1, Vposch2, true),
                  xy_points(decode_frame(sines), 300, 300, true));
    }
    // Not centred, the places on the screen count: 0 V of CH1 at 100 is not in the middle.
    EXPECT_NE(xy_points(decode_frame(zero), 100, 300).front(), (XyPoint{kCentre, kCentre}));
    // Equal sines about 0 V: the diagonal through the centre.
    for (const XyPoint& p : xy_points(decode_frame(sines), 100, 500, true))
        ASSERT_EQ(p.x + p.y, 2 * kCentre) << p.x << "," << p.y;
}

// The scale under the plot: the volts the graticule's edges stand for, found where xy_points puts
// a sample of those volts.
TEST(XyGeometry, AxesTextNamesTheVoltsAtTheGraticulesEdges) {
    const XyChannelScale one_volt{0.02f, "  1 V", 200}, half_volt{0.01f, "500mV", 400};
    EXPECT_EQ(xy_axes_text(one_volt, half_volt, true),
              "CH1 across, 1 V/div: -4.000 V to 4.000 V; CH2 up, 500mV/div: -2.000 V to 2.000 V; "
              "each centred on its 0 V");
    // At the screen's places, 0 V of CH1 lies right of the centre and that of CH2 below it.
    EXPECT_EQ(xy_axes_text(one_volt, half_volt, false),
              "CH1 across, 1 V/div: -6.120 V to 1.880 V; CH2 up, 500mV/div: -1.060 V to 2.940 V; "
              "each at its place on the screen");
    // A sample at the volts named for the right edge is drawn on it: 1.880 V on CH1 at 1 V/div
    // is 94 rows above mid-scale, 6186 counts.
    const std::string edge =
        frame_text([](int) { return 32768.0 + 6186; }, [](int) { return 32768.0; });
    EXPECT_NEAR(xy_points(decode_frame(edge), 200, 400).front().x,
                kXyMargin + kXyDivision * kXyDivisions, 1);
}

// The pictures drawn from those points: the trace where the points are, nothing inside the loop.
TEST(XyPicture, DrawsTheDiagonalAndTheLoop) {
    const Wave wave = [](int k) { return sine(k, kTenPeriods, 12000); };
    const std::vector<XyPoint> diagonal = xy_points(decode_frame(frame_text(wave, wave)), 300, 300);
    const QImage line = xy_picture(diagonal);
    ASSERT_EQ(line.size(), QSize(kXySize, kXySize));
    for (const XyPoint& p : diagonal)
        ASSERT_EQ(line.pixel(p.x, p.y), kXyTraceColour) << p.x << "," << p.y;
    // Off the diagonal, inside a division: black.
    EXPECT_EQ(line.pixel(180, 180) & 0xFFFFFF, 0u);

    const Wave quarter = [](int k) {
        return 32768 + 12000 * std::cos(2 * std::numbers::pi * cycles(k, kTenPeriods));
    };
    const QImage loop = xy_picture(xy_points(decode_frame(frame_text(wave, quarter)), 300, 300));
    const int lit_centre = loop.pixel(212, 200) == kXyTraceColour;
    EXPECT_EQ(lit_centre, 0);
    int lit = 0;
    for (int y = 0; y < kXySize; ++y)
        for (int x = 0; x < kXySize; ++x)
            lit += loop.pixel(x, y) == kXyTraceColour;
    // A ring of radius 182.6 pixels: about its circumference in pixels, not a filled disc.
    EXPECT_GT(lit, 900);
    EXPECT_LT(lit, 2000);
}

// The highest pixel of a sine's trace stands over its bin (40 of 256), on either axis.
TEST(SpectrumPicture, PeakColumnReachesHighest) {
    const Wave wave = [](int k) { return sine(k, kSpectrumLength / 40.0, 16000); };
    const FrameSamples f = frame_samples(frame_text(wave, wave), 0.02f, 0.02f, 0.0002f);
    const Spectrum s = channel_spectrum(f.ch1, 0.0002f);
    const QSize size(517, 300);
    const SpectrumPlotArea a = spectrum_plot_area(size);
    for (const auto& [logarithmic, across] :
         {std::pair{false, 40.0 / 256}, std::pair{true, std::log(40.0) / std::log(256.0)}}) {
        const QImage image = spectrum_picture({{&s, qRgb(0, 255, 0)}}, size, logarithmic);
        int best_x = -1;
        for (int y = a.top; y <= a.top + a.height && best_x < 0; ++y)
            for (int x = a.left; x <= a.left + a.width; ++x)
                if (image.pixel(x, y) == qRgb(0, 255, 0)) {
                    best_x = x;
                    break;
                }
        EXPECT_NEAR(best_x, a.left + a.width * across, 1.5) << logarithmic;
        // Pixel column 40 of 256 across is where the readout finds the bin.
        const FrequencyAxis axis{s.bin_hz, logarithmic};
        EXPECT_EQ(axis.bin_at(spectrum_fraction_at(size, best_x)), 40u) << logarithmic;
    }
    EXPECT_EQ(spectrum_top_dbv({{&s, 0}}), 20); // the peak is at +10.7 dBV
    // With no channel shown there is no axis to read.
    EXPECT_FALSE(spectrum_axis({}, true));
}

// Kept pictures put back only the pixels their last frame drew over: frame after frame, with
// the scale, the axis, the marker, the channels and the size changing, and after something else
// drew on the image, each must equal the picture drawn afresh, and every pixel that changed
// must lie in the box the painter reports.
TEST(KeptPictures, EqualAFreshDrawingFrameAfterFrame) {
    const auto changed_outside = [](const QImage& before, const QImage& after, QRect box) {
        int outside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                outside += !box.contains(x, y) && before.pixel(x, y) != after.pixel(x, y);
        return outside;
    };
    struct SpectrumFrame {
        double period, amplitude;
        bool both, logarithmic;
        std::optional<std::size_t> marked;
        QSize size;
        bool scribbled; // drawn on by something else before this frame
    };
    const QSize big(517, 300), small(300, 200);
    const SpectrumFrame spectrum_frames[] = {
        {kSpectrumLength / 40.0, 16000, true, false, std::nullopt, big, false},
        {kSpectrumLength / 41.0, 15000, true, false, 12, big, false},         // same scale, marked
        {kSpectrumLength / 7.0, 900, false, false, std::nullopt, big, false}, // lower top
        {kSpectrumLength / 7.0, 900, false, true, 30, big, false},            // log axis
        {kSpectrumLength / 9.0, 1000, false, true, 31, big, true},
        {kSpectrumLength / 9.0, 1000, true, false, std::nullopt, small, false},
        {kSpectrumLength / 20.0, 1100, true, false, 3, small, false},
    };
    SpectrumPainter painter;
    QImage kept(big, QImage::Format_RGB32);
    kept.fill(Qt::white);
    for (const SpectrumFrame& f : spectrum_frames) {
        const Wave one = [&](int k) { return sine(k, f.period, f.amplitude); };
        const Wave two = [&](int k) { return sine(k, f.period / 3, f.amplitude / 2); };
        const FrameSamples samples = frame_samples(frame_text(one, two), 0.02f, 0.02f, 0.0002f);
        const Spectrum s1 = channel_spectrum(samples.ch1, 0.0002f);
        const Spectrum s2 = channel_spectrum(samples.ch2, 0.0002f);
        std::vector<SpectrumTrace> traces{{&s1, qRgb(0, 255, 0)}};
        if (f.both)
            traces.push_back({&s2, qRgb(255, 0, 0)});
        if (f.scribbled)
            kept.setPixel(100, 100, qRgb(1, 2, 3));
        if (kept.size() != f.size)
            kept = QImage(f.size, QImage::Format_RGB32);
        const QImage before = kept.copy();
        const QRect box = painter.draw(kept, traces, f.logarithmic, f.marked);

        SpectrumPainter fresh;
        QImage expected(f.size, QImage::Format_RGB32);
        fresh.draw(expected, traces, f.logarithmic, f.marked);
        ASSERT_EQ(kept, expected) << f.period << " " << f.logarithmic;
        if (!f.scribbled && kept.size() == before.size()) {
            EXPECT_EQ(changed_outside(before, kept, box), 0) << f.period;
        }
    }

    const Wave wave = [](int k) { return sine(k, kTenPeriods, 12000); };
    const Wave quarter = [](int k) {
        return 32768 + 9000 * std::cos(2 * std::numbers::pi * cycles(k, kTenPeriods));
    };
    const std::vector<std::vector<XyPoint>> xy_frames = {
        xy_points(decode_frame(frame_text(wave, quarter)), 300, 300),
        xy_points(decode_frame(frame_text(wave, wave)), 300, 300),
        {{-20, 5}, {500, 400}}, // beyond the picture's edges
        {{200, 200}},
        {},
        xy_points(decode_frame(frame_text(quarter, wave)), 100, 500),
    };
    XyPainter xy;
    QImage xy_kept;
    for (std::size_t i = 0; i < xy_frames.size(); ++i) {
        const QImage before = xy_kept.copy();
        const QRect box = xy.draw(xy_kept, xy_frames[i]);
        ASSERT_EQ(xy_kept, xy_picture(xy_frames[i])) << "frame " << i;
        if (i > 0) {
            EXPECT_EQ(changed_outside(before, xy_kept, box), 0) << "frame " << i;
        }
    }
}

// --- frequency axis, readout, spectrum and measurement texts -------------------------------

TEST(FrequencyAxis, PlacesFrequenciesAndFindsTheBinNearestAPlace) {
    // Bins of 10 Hz: the axis ends at 2560 Hz; a logarithmic one starts at 10 Hz.
    const struct {
        bool logarithmic;
        double hz, across;
    } places[] = {
        {false, 0, 0},    {false, 1280, 0.5}, {false, 2560, 1}, {true, 10, 0},
        {true, 160, 0.5}, {true, 2560, 1},    {true, 40, 0.25},
    };
    for (const auto& p : places) {
        const FrequencyAxis axis{10, p.logarithmic};
        EXPECT_NEAR(axis.fraction(p.hz), p.across, 1e-12) << p.hz << " " << p.logarithmic;
        EXPECT_NEAR(axis.hz_at(p.across), p.hz, 1e-9) << p.hz << " " << p.logarithmic;
    }
    EXPECT_LT((FrequencyAxis{10, true}.fraction(0)), 0); // DC: left of a logarithmic axis

    const struct {
        bool logarithmic;
        double across;
        std::size_t bin;
    } bins[] = {
        {false, 0.5, 128},
        {false, 0.5 + 0.4 / 256, 128},
        {false, 0.5 + 0.6 / 256, 129},
        {false, -0.2, 0},
        {false, 1.3, 256},
        // Bins 1 and 2 stand at 0 and 0.125: 0.07 is nearer bin 2, though 14.8 Hz is nearer 10.
        {true, 0.06, 1},
        {true, 0.07, 2},
        {true, -0.5, 1},
        {true, 1.5, 256},
    };
    for (const auto& b : bins)
        EXPECT_EQ((FrequencyAxis{10, b.logarithmic}.bin_at(b.across)), b.bin)
            << b.across << " " << b.logarithmic;
}

TEST(FrequencyAxis, GridLinesAndWhichAreLabelled) {
    const auto lines = [](double bin_hz, bool logarithmic) {
        std::vector<std::pair<double, bool>> out;
        for (const FrequencyAxis::GridLine& l : FrequencyAxis{bin_hz, logarithmic}.grid())
            out.emplace_back(std::round(l.hz * 1000) / 1000, l.labelled);
        return out;
    };
    using Lines = std::vector<std::pair<double, bool>>;
    // Tenths of 2500 Hz, every other one labelled, as the linear axis always was.
    Lines tenths;
    for (int i = 0; i <= 10; ++i)
        tenths.emplace_back(250 * i, i % 2 == 0);
    EXPECT_EQ(lines(9.765625, false), tenths);
    // 0.2 ms a sample: 9.77 Hz to 2.5 kHz. 10 Hz sits on the left end and 2 kHz beside the right
    // one, whose labels they would overwrite.
    EXPECT_EQ(lines(9.765625, true), (Lines{{10, false},
                                            {20, true},
                                            {50, true},
                                            {100, true},
                                            {200, true},
                                            {500, true},
                                            {1000, true},
                                            {2000, false}}));
    // 10 us a sample: 195 Hz to exactly 50 kHz, which is the right end itself.
    EXPECT_EQ(lines(195.3125, true), (Lines{{200, false},
                                            {500, true},
                                            {1000, true},
                                            {2000, true},
                                            {5000, true},
                                            {10000, true},
                                            {20000, true},
                                            {50000, false}}));
    EXPECT_TRUE(lines(0, true).empty());

    const std::pair<double, const char*> labels[] = {{9.765625, "9.77 Hz"}, {20, "20 Hz"},
                                                     {195.3125, "195 Hz"},  {1000, "1 kHz"},
                                                     {2500, "2.5 kHz"},     {50000, "50 kHz"}};
    for (const auto& [hz, text] : labels)
        EXPECT_EQ(frequency_label(hz), text) << hz;
}

TEST(SpectrumTexts, ReadoutAndCsvOfTheShownChannels) {
    Spectrum ch1, ch2;
    ch1.bin_hz = ch2.bin_hz = 2.5;
    ch1.dbv = {kSpectrumFloorDbv, -3.0103, 0.5};
    ch2.dbv = {-1, -0.04, -12.345678};

    EXPECT_EQ(spectrum_readout(&ch1, &ch2, 1), "2.500 Hz   CH1 -3.0 dBV   CH2 0.0 dBV");
    EXPECT_EQ(spectrum_readout(nullptr, &ch2, 2), "5.000 Hz   CH2 -12.3 dBV");
    EXPECT_EQ(spectrum_readout(nullptr, nullptr, 2), "");

    const std::string head = "# Orvane spectrum\r\n# source: COM1 (/dev/ttyS0)\r\n# samples 3 to "
                             "511, Hann window, zero-padded to 512; level in dB relative to 1 V "
                             "RMS\r\n";
    EXPECT_EQ(spectrum_csv(&ch1, &ch2, "COM1 (/dev/ttyS0)"),
              head + "frequency_hz,ch1_dbv,ch2_dbv\r\n0,-200,-1\r\n2.5,-3.0103,-0.04\r\n"
                     "5,0.5,-12.3457\r\n");
    EXPECT_EQ(spectrum_csv(nullptr, &ch2, "COM1 (/dev/ttyS0)"),
              head + "frequency_hz,ch2_dbv\r\n0,-1\r\n2.5,-0.04\r\n5,-12.3457\r\n");
    EXPECT_EQ(spectrum_csv(nullptr, nullptr, "COM1 (/dev/ttyS0)"), "");
}

TEST(MeasurementTexts, TableAsTextForPasting) {
    Measurements a;
    a.peak_to_peak = 2;
    a.maximum = 1;
    a.minimum = -1;
    a.mean = 0;
    a.ac_rms = 0.7071068;
    a.frequency = 1000;
    a.period = 0.001;
    a.duty = 0.5;
    Measurements b = a;
    b.frequency = b.period = b.duty = std::nullopt;
    b.clipped = true;
    // Numbers a spreadsheet reads as numbers: the units in the row names, no unit or dash in a
    // cell, and a missing value an empty cell.
    EXPECT_EQ(measurements_text({{"CH1", a}, {"Math: CH1 - CH2", b}}),
              "\tCH1\tMath: CH1 - CH2\n"
              "Peak-to-peak (V)\t2\t2\n"
              "Maximum (V)\t1\t1\n"
              "Minimum (V)\t-1\t-1\n"
              "Mean (V)\t0\t0\n"
              "AC RMS (V)\t0.707107\t0.707107\n"
              "Frequency (Hz)\t1000\t\n"
              "Period (s)\t0.001\t\n"
              "Duty cycle (%)\t50\t\n"
              "Clipped\tno\tyes\n");
}

// --- CSV export ----------------------------------------------------------------------------

FrameSamples export_fixture() {
    const std::string text = frame_text([](int k) { return k * 128.0 + k % 7; },
                                        [](int k) { return 65535.0 - k * 100; });
    return frame_samples(text, kVdivRows[kVdiv1000mv].scale, kVdivRows[1].scale,
                         kTbaseRows[kTime0010ms].scale);
}

ExportHeader export_header() {
    return {"waveform file /data/ramp.txt", "2026-12-24 04:30:00 UTC",
            std::string(kVdivRows[kVdiv1000mv].label), std::string(kVdivRows[1].label),
            std::string(kTbaseRows[kTime0010ms].label)};
}

std::string fixture_bytes(const char* name) {
    QFile f(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/fixtures/export/" +
            QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll().toStdString();
}

TEST(SampleExport, FixtureFrameGivesTheseBytes) {
    const std::string csv = samples_csv(export_fixture(), export_header());
    EXPECT_EQ(csv, fixture_bytes("ramp.csv"));
    // Worked by hand: sample 3 is raw 387 on CH1 and 65235 on CH2, 0.6 ms after the
    // first; volts = (raw - 32768) x 2.5 x 399 / 65536 x volts per unit.
    EXPECT_NE(csv.find("\r\n3,0.0006,387,65235,-9.857192,0.4941686\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n511,0.1022,65408,14435,9.936035,-0.27904\r\n"), std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9 + kDrawnSampleCount);
}

TEST(SampleExport, SameBytesUnderAGermanLocale) {
    const std::string c_locale = samples_csv(export_fixture(), export_header());
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (locale-gen de_DE.UTF-8)";
    const std::string german = samples_csv(export_fixture(), export_header());
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(german, c_locale);
}

} // namespace
} // namespace orvane::testing
