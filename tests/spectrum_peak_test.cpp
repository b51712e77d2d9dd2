// The spectrum worked out beside numpy: numpy makes the samples of sines that fall between bins
// and transforms them itself, and our spectrum must give its levels bin by bin and a peak within
// a thousandth of the frequency numpy was told to make.

#include "core/analysis/measurements.h"
#include "core/analysis/spectrum.h"
#include "core/panel/front_panel.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// Each case: frequency in bins, amplitude and offset in counts, phase in radians, noise in
// counts (seeded). For each it prints the true frequency, the 512 raw counts of the frame and
// numpy's level in dBV of each bin, one line each.
const char* const kNumpyCases = R"(
import sys
import numpy as np
volts_per_count, seconds = float(sys.argv[1]), float(sys.argv[2])
bin_hz = 1 / (seconds * 512)
cases = [
    (2.6, 20000, 0, 0.3, 0),     # under three bins: the image at minus the frequency is close
    (3.5, 12000, 4000, 1.0, 0),  # half a bin out, with an offset
    (7.25, 16000, 0, 2.0, 0),
    (10.06, 16000, 0, 0.0, 0),   # the tests' sine of 50.9 samples a period
    (25.5, 900, -300, 0.7, 0),   # small, so rounding to counts shows
    (40.37, 16000, 0, 2.5, 40),  # with noise
    (101.5, 8000, 1000, 1.2, 0),
    (199.9, 16000, 0, 0.4, 0),
    (254.3, 16000, 0, 3.0, 0),   # near half the sample rate
]
rng = np.random.default_rng(1)
k = np.arange(512)
for bins, amplitude, offset, phase, noise in cases:
    hz = bins * bin_hz
    counts = 32768 + offset + amplitude * np.sin(2 * np.pi * hz * seconds * (k - 3) + phase)
    counts += rng.normal(0, noise, 512) if noise else 0
    raw = np.clip(np.rint(counts), 0, 65535).astype(int)
    drawn = (raw[3:] - 32768) * volts_per_count
    window = np.hanning(drawn.size)
    level = np.abs(np.fft.rfft(drawn * window, 512)) / window.sum()
    level[1:-1] *= np.sqrt(2)
    dbv = np.maximum(20 * np.log10(np.maximum(level, 1e-300)), -200)
    print(repr(hz))
    print(*raw)
    print(*(repr(d) for d in dbv))
)";

struct NumpyCase {
    double hz = 0;
    std::vector<int> raw;
    std::vector<double> dbv;
};

template <typename T> std::vector<T> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<T> out;
    for (T x; in >> x;)
        out.push_back(x);
    return out;
}

std::vector<NumpyCase> numpy_cases(double volts_per_count, double seconds) {
    const QString python3 = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    const Finished r =
        run_program(python3, QStringLiteral("."),
                    {"-c", QString::fromUtf8(kNumpyCases),
                     QString::number(volts_per_count, 'g', 17), QString::number(seconds, 'g', 17)},
                    QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<NumpyCase> cases;
    std::istringstream lines(r.out);
    for (std::string hz, raw, dbv;
         std::getline(lines, hz) && std::getline(lines, raw) && std::getline(lines, dbv);)
        cases.push_back({std::stod(hz), numbers<int>(raw), numbers<double>(dbv)});
    return cases;
}

TEST(SpectrumBesideNumpy, LevelsMatchAndThePeakLiesWithinAThousandthOfTheTrueFrequency) {
    const float vscale = kVdivRows[kVdiv1000mv].scale;
    for (const float tscale : {0.0002f, 0.00001f}) {
        const std::vector<NumpyCase> cases = numpy_cases(volts_per_count(vscale), tscale);
        ASSERT_EQ(cases.size(), 9u);
        for (const NumpyCase& c : cases) {
            ASSERT_EQ(c.raw.size(), std::size_t{kFramePairs});
            ASSERT_EQ(c.dbv.size(), kSpectrumLength / 2 + 1u);
            const auto counts = [&](int k) { return double(c.raw[static_cast<std::size_t>(k)]); };
            const FrameSamples f =
                frame_samples(frame_text(counts, counts), vscale, vscale, tscale);
            const Spectrum s = channel_spectrum(f.ch1, tscale);
            const std::string name = std::to_string(c.hz) + " Hz at " + std::to_string(tscale);

            // The transform runs in single precision: levels within 80 dB of the highest, well
            // above its rounding, agree.
            const double top = *std::max_element(c.dbv.begin(), c.dbv.end());
            for (std::size_t k = 0; k < c.dbv.size(); ++k) {
                if (c.dbv[k] > top - 80) {
                    ASSERT_NEAR(s.dbv[k], c.dbv[k], 0.01) << name << ", bin " << k;
                }
            }

            ASSERT_TRUE(s.peak_frequency) << name;
            EXPECT_LT(std::fabs(*s.peak_frequency - c.hz) / c.hz, 1e-3) << name;
            // The peak bin alone may be half a bin out; the fit must do better than that.
            EXPECT_LT(std::fabs(*s.peak_frequency - c.hz), 0.05 * s.bin_hz) << name;
            // The fitted level is the sine's, without the window's loss between bins.
            EXPECT_GE(*s.peak_dbv, s.dbv[static_cast<std::size_t>(*s.peak_bin)] - 0.01) << name;
        }
    }
}

// Where both have a frequency, both read the same in their four digits.
TEST(SpectrumBesideMeasurements, ThePeakReadsAsTheCountedFrequency) {
    const float vscale = kVdivRows[kVdiv1000mv].scale;
    const float tscale = 0.0002f;
    for (const double period : {50.9, 20.0, 101.3, 12.5}) {
        const Wave wave = [&](int k) { return sine(k, period, 16000); };
        const FrameSamples f = frame_samples(frame_text(wave, wave), vscale, vscale, tscale);
        const Spectrum s = channel_spectrum(f.ch1, tscale);
        const Measurements m = measure_channel(f.ch1, tscale);
        ASSERT_TRUE(s.peak_frequency && m.frequency) << period;
        EXPECT_EQ(hertz_text(s.peak_frequency), hertz_text(m.frequency)) << period;
    }
}

} // namespace
} // namespace orvane::testing
