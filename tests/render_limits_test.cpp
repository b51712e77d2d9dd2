// orvane --render over many files with --stats and --limit, run as a script runs it: the summary
// read back by pandas and numpy beside the rows it sums up, and the files outside their limits
// named and told by the exit status.

#include "core/files/waveform_lines.h"
#include "core/panel/panel_selection.h"
#include "drawing/mask_drawing.h"
#include "instrument.h"
#include "support/files.h"
#include "support/row_name.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"
#include "support/waveform_snapshot.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// CH1 a sine of `amplitude` counts (2 * 6000 counts are about 3.65 V at 1 V/div), CH2 a square
// of about 4.6 V at 100 Hz, or flat (no frequency).
std::string file_of(double amplitude, bool square) {
    return waveform_file_text(snapshot_at_1v_10ms(
        frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                   [=](int k) { return !square || (k - 3) % 50 < 15 ? 40000.0 : 25000.0; })));
}

class RenderBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        put_file(dir.filePath("small.txt"), file_of(6000, true));
        put_file(dir.filePath("big.txt"), file_of(16000, true));
        put_file(dir.filePath("flat.txt"), file_of(9000, false));
        put_file(dir.filePath("short.txt"), "5\r\nG\r\n");
        WaveformSnapshot half = snapshot_at_1v_10ms();
        half.panel.Ch1_vdiv_str = "0.5 V";
        half.panel.Ch1_scale = 0.01f;
        put_file(dir.filePath("half.txt"), waveform_file_text(half));
    }
    Finished run(const QStringList& arguments) { return run_orvane(dir.path(), arguments); }

    QTemporaryDir dir;
};

// "summary mean,2.01,..." as a map from the CSV's keys to the row's cells.
std::map<std::string, std::map<std::string, std::string>> summary_rows(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> keys;
    std::istringstream header(line);
    for (std::string k; std::getline(header, k, ',');)
        keys.push_back(k);
    std::map<std::string, std::map<std::string, std::string>> rows;
    while (std::getline(lines, line)) {
        if (line.rfind("summary ", 0) != 0)
            continue;
        std::istringstream cells(line);
        std::string cell;
        for (std::size_t i = 0; std::getline(cells, cell, ','); ++i)
            rows[line.substr(8, line.find(',') - 8)][keys.at(i)] = cell;
    }
    return rows;
}

// The summary rows of the CSV against numpy's count, mean, extremes and two-pass deviation over
// the file rows above them, as pandas reads the table; the text's and the JSON's summaries carry
// the same numbers.
TEST_F(RenderBatch, StatisticsAreNumpysOverTheTableAndAlikeInEveryFormat) {
    QStringList inputs;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        put_file(dir.filePath(name), file_of(4000 + 2500 * i, i % 3 != 0));
        inputs << name;
    }
    const QStringList args = QStringList{"--render"} + inputs + QStringList{"--measure", "--stats"};
    const Finished csv = run(args + QStringList{"--math", "ch1-ch2", "--format", "csv"});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    put_file(dir.filePath("table.csv"), csv.out);

    const QString python3 = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    ASSERT_FALSE(python3.isEmpty()) << "python3-pandas is installed by scripts/install-deps.sh";
    const Finished numpy = run_program(
        python3, dir.path(),
        {"-c", "import numpy as np, pandas\n"
               "t = pandas.read_csv('table.csv', na_values='-')\n"
               "files = t[~t.file.str.startswith('summary ')]\n"
               "assert len(files) == 6, len(files)\n"
               "for k in t.columns[1:]:\n"
               "    if k.endswith('_clipped'): continue\n"
               "    x = files[k].dropna().to_numpy(dtype=float)\n"
               "    m = np.mean(x) if x.size else float('nan')\n"
               "    sd = np.sqrt(np.mean((x - m) ** 2)) if x.size else float('nan')\n"
               "    lo, hi = (x.min(), x.max()) if x.size else (m, m)\n"
               "    big = np.abs(x).max() if x.size else 0.0\n"
               "    print(k, x.size, repr(m), repr(lo), repr(hi), repr(sd), repr(big))\n"},
        QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(numpy.exit_code, 0) << numpy.err;

    auto rows = summary_rows(csv.out);
    ASSERT_EQ(rows.size(), 5u) << csv.out;
    std::istringstream lines(numpy.out);
    int columns = 0;
    for (std::string key; lines >> key;) {
        std::size_t count = 0;
        double mean = 0, lo = 0, hi = 0, sd = 0, big = 0;
        ASSERT_TRUE(lines >> count >> mean >> lo >> hi >> sd >> big) << key;
        SCOPED_TRACE(key);
        ++columns;
        EXPECT_EQ(rows["count"][key], std::to_string(count));
        if (count == 0) {
            for (const char* s : {"mean", "min", "max", "sd"})
                EXPECT_EQ(rows[s][key], "-") << s;
            continue;
        }
        // Both sides round each value to six significant digits: numpy reads the rows, the
        // summary prints its figures so.
        const double within = 1e-5 * big;
        EXPECT_NEAR(std::stod(rows["mean"][key]), mean, within);
        EXPECT_NEAR(std::stod(rows["min"][key]), lo, within);
        EXPECT_NEAR(std::stod(rows["max"][key]), hi, within);
        EXPECT_NEAR(std::stod(rows["sd"][key]), sd, within);
    }
    EXPECT_EQ(columns, 24) << numpy.out;
    EXPECT_EQ(rows["count"]["ch2_freq"], "4") << "the two flat files have no frequency";
    EXPECT_EQ(rows["mean"]["ch1_clipped"], "-");

    // The text's block and the JSON's object, value for value.
    const Finished text = run(args + QStringList{"--math", "ch1-ch2"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("\nsummary: 6 files\nsummary: CH1 count vpp=6 "));
    const Finished json = run(args + QStringList{"--math", "ch1-ch2", "--format", "json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    std::vector<std::string> json_lines;
    std::istringstream in(json.out);
    for (std::string l; std::getline(in, l);)
        json_lines.push_back(l);
    ASSERT_EQ(json_lines.size(), 7u);
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(json_lines.back()))
            .object()["summary"]
            .toObject();
    EXPECT_EQ(summary["files"].toInt(), 6);
    for (const auto& [stat, row] : rows)
        for (const auto& [key, cell] : row) {
            if (key == "file" || key.ends_with("_clipped"))
                continue;
            const std::string trace = key.substr(0, key.find('_'));
            const std::string name = key.substr(key.find('_') + 1);
            const std::string line_start = "summary: " +
                                           (trace == "math"  ? std::string("MATH")
                                            : trace == "ch1" ? "CH1"
                                                             : "CH2") +
                                           ' ' + stat + ' ';
            const std::size_t at = text.out.find(line_start);
            ASSERT_NE(at, std::string::npos) << line_start;
            const std::string line = text.out.substr(at, text.out.find('\n', at) - at);
            EXPECT_THAT(line, HasSubstr(' ' + name + '=' + cell + (name == "duty" ? "" : " ")))
                << key;
            const QJsonValue got =
                summary[QString::fromStdString(key)][QString::fromStdString(stat)];
            if (cell == "-")
                EXPECT_TRUE(got.isNull()) << key << ' ' << stat;
            else
                EXPECT_DOUBLE_EQ(got.toDouble(), std::stod(cell)) << key << ' ' << stat;
        }
}

// The simulator's frames saved as files, a few with a glitch: aligned by the trigger, those and
// only those leave the mask made from a clean one.
TEST_F(RenderBatch, TheMaskNamesTheFramesWithAGlitch) {
    const sim::InstrumentState state;
    QStringList args{"--render"};
    std::vector<std::string> glitched;
    // Three samples a division down in every fifth frame.
    const sim::Glitch glitch{0, -1.0, 3, 5};
    for (std::uint64_t n = 0; n < 24; ++n) {
        std::string frame = sim::make_frame(state, n);
        sim::insert_glitch(frame, state, glitch, n);
        const std::string name = "sim" + std::to_string(n) + ".txt";
        if (sim::glitch_start(glitch, n) < sim::kRecordsPerFrame)
            glitched.push_back(name);
        put_file(dir.filePath(QString::fromStdString(name)),
                 waveform_file_text(snapshot_at_1v_10ms(frame)));
        args << QString::fromStdString(name);
    }
    // The mask's file shows CH1 alone: CH2's square at 20 Hz is not aligned by CH1's edges.
    WaveformSnapshot good = snapshot_at_1v_10ms(sim::make_frame(state, 0));
    good.options[kWaveformModeOptions] = true;
    good.options[kWaveformModeOptions + 1] = false;
    put_file(dir.filePath("good.txt"), waveform_file_text(good));
    const Finished r =
        run(args + QStringList{"--mask", "good.txt", "--trigger", "ch1,rising,0,50%"});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    std::size_t named = 0;
    for (std::size_t at = r.err.find("is outside the mask"); at != std::string::npos;
         at = r.err.find("is outside the mask", at + 1))
        ++named;
    EXPECT_EQ(named, glitched.size()) << r.err;
    for (const std::string& name : glitched)
        EXPECT_THAT(r.err, HasSubstr("orvane: " + name + " is outside the mask: ")) << r.err;
    // The pictures show the band and ring the samples outside it.
    const Finished pictures = run(
        args + QStringList{"--mask", "good.txt", "--trigger", "ch1,rising,0,50%", "--png", "out"});
    EXPECT_EQ(pictures.exit_code, 3) << pictures.err;
    const auto pixels_of = [&](const char* name, QRgb colour) {
        const QImage image(dir.filePath(QStringLiteral("out/") + QLatin1String(name)));
        EXPECT_FALSE(image.isNull()) << name;
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(pixels_of("sim5.png", kMaskOutsideColour), 0);
    EXPECT_EQ(pixels_of("sim6.png", kMaskOutsideColour), 0);
    EXPECT_GT(pixels_of("sim6.png", kMaskEdgeColour), 100);

    // Without the trigger the drifting frames are not aligned, and clean ones fail too.
    const Finished unaligned = run(args + QStringList{"--mask", "good.txt"});
    EXPECT_EQ(unaligned.exit_code, 3);
    EXPECT_THAT(unaligned.err, HasSubstr("sim1.txt is outside the mask"));
}

struct LimitCase {
    const char* name;
    QStringList arguments;
    int exit_code;
    std::vector<std::string> err_has;
    std::vector<std::string> err_lacks = {};
    std::string out_has = {};
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderLimits : public RenderBatch, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(RenderLimits, NameTheFilesOutsideAndTellByTheStatus) {
    const LimitCase& c = GetParam();
    const Finished r = run(c.arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    for (const std::string& s : c.err_has)
        EXPECT_THAT(r.err, HasSubstr(s));
    for (const std::string& s : c.err_lacks)
        EXPECT_THAT(r.err, Not(HasSubstr(s)));
    EXPECT_THAT(r.out, HasSubstr(c.out_has));
    if (c.arguments.contains("--measure"))
        EXPECT_THAT(r.out, HasSubstr("CH1 vpp="));
    else
        EXPECT_EQ(r.out, "");
}

const std::string kTryHelp = "\nTry 'orvane --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    , RenderLimits,
    ::testing::Values(
        LimitCase{"AllKept",
                  {"--render", "small.txt", "big.txt", "--limit", "CH1.vpp=3..10", "--limit",
                   "CH2.freq>=45"},
                  0,
                  {},
                  {"orvane:"}},
        LimitCase{"OneOutside",
                  {"--render", "small.txt", "big.txt", "--limit", "CH1.vpp<=5"},
                  3,
                  {"orvane: big.txt is outside its limits: CH1.vpp<=5 (vpp=9.7"},
                  {"small.txt"}},
        // A frequency that cannot be measured is not shown to be in its range.
        LimitCase{"NoValueIsOutside",
                  {"--render", "small.txt", "flat.txt", "--limit", "CH2.freq=45..200"},
                  3,
                  {"orvane: flat.txt is outside its limits: CH2.freq=45..200 (freq=-)\n"},
                  {"small.txt"}},
        LimitCase{"EveryBrokenLimitNamed",
                  {"--render", "big.txt", "--limit", "CH1.vpp<=5", "--limit", "CH1.freq>=45",
                   "--limit", "CH2.vpp<1"},
                  3,
                  {"big.txt is outside its limits: CH1.vpp<=5 (vpp=9.7", "), CH2.vpp<1 (vpp=4.5"},
                  {"CH1.freq"}},
        // A file that could not be read has not been held to the limits: that comes first.
        LimitCase{"RefusedFileComesFirst",
                  {"--render", "small.txt", "short.txt", "big.txt", "--limit", "CH1.vpp<=5"},
                  1,
                  {"Could not load", "short.txt", "big.txt is outside its limits"}},
        LimitCase{"WithTheSummary",
                  {"--render", "small.txt", "big.txt", "flat.txt", "--measure", "--stats",
                   "--limit", "CH1.vpp<=5"},
                  3,
                  {"big.txt is outside its limits", "flat.txt is outside its limits"},
                  {"small.txt"},
                  "\nsummary: 3 files, 2 outside its limits\n"},
        LimitCase{"MathLimit",
                  {"--render", "small.txt", "--math", "ch1-ch2", "--limit", "MATH.vpp<1"},
                  3,
                  {"small.txt is outside its limits: MATH.vpp<1 (vpp="}},
        LimitCase{
            "MathLimitWithoutMath",
            {"--render", "small.txt", "--limit", "math.vpp<1"},
            2,
            {"orvane: --limit 'math.vpp<1' needs --math, which draws the math trace" + kTryHelp}},
        LimitCase{"Malformed",
                  {"--render", "small.txt", "--limit", "CH1.vpp=4"},
                  2,
                  {"orvane: --limit 'CH1.vpp=4': a measured value is never exactly equal"}},
        LimitCase{"MaskKept", {"--render", "small.txt", "--mask", "small.txt"}, 0, {}, {"orvane:"}},
        LimitCase{"MaskOutside",
                  {"--render", "small.txt", "big.txt", "--mask", "small.txt", "--tolerance", "0.5"},
                  3,
                  {"orvane: big.txt is outside the mask: "},
                  {"small.txt", "CH2"}},
        // The flat CH2 leaves the square's band; the traces the mask's file shows are tested.
        LimitCase{"MaskOnBothChannels",
                  {"--render", "flat.txt", "--mask", "small.txt", "--tolerance", "8"},
                  0,
                  {},
                  {"orvane:"}},
        LimitCase{"MaskOfTheOtherChannel",
                  {"--render", "flat.txt", "--mask", "small.txt", "--tolerance", "0.2"},
                  3,
                  {"orvane: flat.txt is outside the mask: ", " samples of CH2 from column "}},
        LimitCase{"MaskAtAnotherVoltsPerDiv",
                  {"--render", "half.txt", "--mask", "small.txt"},
                  3,
                  {"orvane: half.txt cannot be held to the mask: CH1 at 0.5 V/div, the mask at 1 "
                   "V/div\n"}},
        LimitCase{"MaskMissing",
                  {"--render", "small.txt", "--mask", "none.txt"},
                  1,
                  {"orvane: Could not load the mask "}},
        LimitCase{"ToleranceWithoutMask",
                  {"--render", "small.txt", "--png", "a.png", "--tolerance", "0.2"},
                  2,
                  {"orvane: --tolerance goes only with --mask" + kTryHelp}},
        LimitCase{"ToleranceTooWide",
                  {"--render", "small.txt", "--mask", "small.txt", "--tolerance", "9"},
                  2,
                  {"orvane: --tolerance needs divisions from 0 to 8, not '9'" + kTryHelp}},
        // The window holds its frames to a mask too, and refuses one it cannot read before it
        // opens a port.
        LimitCase{"WindowMaskMissing",
                  {"--mask", "none.txt"},
                  1,
                  {"orvane: Could not load the mask ", "none.txt: "}},
        LimitCase{"WindowToleranceWithoutMask",
                  {"--tolerance", "0.2"},
                  2,
                  {"orvane: --tolerance goes only with --mask" + kTryHelp}},
        LimitCase{"StatsNeedMeasure",
                  {"--render", "small.txt", "--png", "a.png", "--stats"},
                  2,
                  {"orvane: --stats goes only with --measure" + kTryHelp}},
        LimitCase{"StatsNeedRender",
                  {"small.txt", "--stats"},
                  2,
                  {"orvane: --stats goes only with --render" + kTryHelp}}),
    RowName());

} // namespace
} // namespace orvane::testing
