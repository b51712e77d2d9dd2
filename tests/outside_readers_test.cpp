// What Orvane writes, read back by the tools its users open it with: sigrok-cli for the sigrok
// session and the samples CSV (with the import options the README and the man page give),
// Python's pandas and json for the CSV and the measurement tables. Every value is compared
// with the frame.

#include "core/analysis/measurements.h"
#include "core/files/file_name_text.h"
#include "core/files/waveform_lines.h"
#include "core/frame/frame_samples.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"
#include "support/waveform_snapshot.h"
#include "window/frame_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace orvane::testing {
namespace {

// As the README and the man page give them.
const QString kCsvImport = QStringLiteral("csv:column_formats=-,t,2-,2a:comment_leader=#");
const std::string kSigrokReadsCsv =
    "sigrok-cli -I \"csv:column_formats=-,t,2-,2a:comment_leader=#\" -i scope.csv";
const std::string kPandasReadsCsv = "pandas.read_csv(\"scope.csv\", comment=\"#\")";
const std::string kPandasReadsTable = "pandas.read_csv(\"table.csv\", na_values=\"-\")";

std::string source_file(const char* name) {
    return file_bytes(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../" +
                      QLatin1String(name));
}

// The roff source writes each minus as "\-".
std::string in_roff(std::string text) {
    for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 2))
        text.insert(at, 1, '\\');
    return text;
}

TEST(OutsideReaders, TheReadmeAndTheManPageGiveTheCommandsTestedHere) {
    const std::string readme = source_file("README.md");
    const std::string man = source_file("data/orvane.1");
    for (const std::string& command : {kSigrokReadsCsv, kPandasReadsCsv, kPandasReadsTable}) {
        EXPECT_NE(readme.find(command), std::string::npos) << command;
        EXPECT_NE(man.find(in_roff(command)), std::string::npos) << in_roff(command);
    }
}

// A frame with something in every range: a sine on CH1 that clips at both ends, a square on
// CH2, at 1 V/div and 10 ms/div.
class ReadBack : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const WaveformSnapshot s = snapshot_at_1v_10ms(
            frame_text([](int k) { return sine(k, 50.9, 40000); },
                       [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; }));
        put_file(path("scope.txt"), waveform_file_text(s));
        frame = frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
        const Finished r = run_orvane(
            dir.path(), {"--render", "scope.txt", "--sr", "scope.sr", "--csv", "scope.csv"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // A tool of the test machine, in the C locale so that numbers have a point.
    Finished run_tool(const char* name, const QString& program, const QStringList& arguments) {
        if (program.isEmpty()) {
            ADD_FAILURE() << name << " is not installed; scripts/install-deps.sh installs it";
            return {};
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        env.insert("HOME", dir.path());
        return run_program(program, dir.path(), arguments, env);
    }
    Finished sigrok_cli(const QStringList& arguments) {
        return run_tool("sigrok-cli", QStandardPaths::findExecutable("sigrok-cli"), arguments);
    }
    // Debian's Python, which python3-pandas is for, whatever else is first on PATH.
    Finished python(const std::string& program) {
        QString python3 = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        return run_tool("python3", python3, {"-c", QString::fromStdString(program)});
    }

    QTemporaryDir dir;
    FrameSamples frame;
};

// "%g" of the value as single precision: what sigrok prints of each sample.
std::string as_sigrok_prints(double volts) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(volts)));
    return text;
}

// The rows of sigrok-cli's CSV output that are two numbers (its other lines are comments, unit
// lines and, with two analog channels, one line per sample before them).
std::vector<std::pair<std::string, std::string>> number_pairs(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos)
            continue;
        const std::string a = line.substr(0, comma), b = line.substr(comma + 1);
        char* end = nullptr;
        std::strtod(a.c_str(), &end);
        if (a.empty() || *end)
            continue;
        std::strtod(b.c_str(), &end);
        if (b.empty() || *end)
            continue;
        pairs.emplace_back(a, b);
    }
    return pairs;
}

void expect_every_sample(const std::vector<std::pair<std::string, std::string>>& rows,
                         const FrameSamples& frame, const std::function<double(double)>& through) {
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kDrawnSampleCount));
    for (int k = kFirstDrawnSample; k <= kLastDrawnSample; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const auto& [ch1, ch2] = rows[i - kFirstDrawnSample];
        EXPECT_EQ(ch1, as_sigrok_prints(through(frame.ch1.volts[i]))) << "CH1 sample " << k;
        EXPECT_EQ(ch2, as_sigrok_prints(through(frame.ch2.volts[i]))) << "CH2 sample " << k;
    }
}

const std::string kTwoAnalogChannels = "Channels: 2\n- CH1: analog\n- CH2: analog\n";

TEST_F(ReadBack, SigrokCliReadsTheSessionsRateChannelsAndEverySample) {
    const Finished show = sigrok_cli({"-i", "scope.sr", "--show"});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find("Samplerate: 5000\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(kTwoAnalogChannels), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Analog sample count: 509"), std::string::npos) << show.out;

    const Finished csv = sigrok_cli({"-i", "scope.sr", "-O", "csv"});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    expect_every_sample(number_pairs(csv.out), frame, [](double v) { return v; });
    // Clipped at both ends: the extremes of the screen came through.
    EXPECT_NE(csv.out.find(as_sigrok_prints(sample_volts(65535, 0.02f))), std::string::npos);
    EXPECT_NE(csv.out.find(as_sigrok_prints(sample_volts(0, 0.02f))), std::string::npos);
}

TEST_F(ReadBack, SigrokCliReadsTheCsvWithTheDocumentedOptions) {
    const Finished show = sigrok_cli({"-I", kCsvImport, "-i", "scope.csv", "--show"});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    // The rate comes from the time column; the channels are named by the header line.
    EXPECT_NE(show.out.find("Samplerate: 5000\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Channels: 2\n- ch1_v: analog\n- ch2_v: analog\n"), std::string::npos)
        << show.out;
    EXPECT_NE(show.out.find("Analog sample count: 509"), std::string::npos) << show.out;

    const Finished csv = sigrok_cli({"-I", kCsvImport, "-i", "scope.csv", "-O", "csv"});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    // Through the file's seven significant digits, then single precision.
    expect_every_sample(number_pairs(csv.out), frame, [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", v);
        return std::strtod(text, nullptr);
    });
}

TEST_F(ReadBack, PandasReadsTheCsvAsTheReadmeSays) {
    // Every row as "index time ch1_raw ch2_raw ch1_v ch2_v" with the values pandas read.
    const Finished r = python("import pandas\n"
                              "frame = " +
                              kPandasReadsCsv +
                              "\n"
                              "print(','.join(frame.columns))\n"
                              "for row in frame.itertuples(index=False):\n"
                              "    print(*('%r' % v for v in row))\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "index,time_s,ch1_raw,ch2_raw,ch1_v,ch2_v");
    int k = kFirstDrawnSample;
    for (std::string line; std::getline(lines, line); ++k) {
        const auto i = static_cast<std::size_t>(k);
        std::istringstream values(line);
        int index = 0, raw1 = 0, raw2 = 0;
        double time = 0, v1 = 0, v2 = 0;
        values >> index >> time >> raw1 >> raw2 >> v1 >> v2;
        ASSERT_FALSE(values.fail()) << line;
        EXPECT_EQ(index, k);
        EXPECT_NEAR(time, frame.time(k), 5e-7 * frame.time(k)) << line;
        EXPECT_EQ(raw1, frame.ch1.raw[i]) << line;
        EXPECT_EQ(raw2, frame.ch2.raw[i]) << line;
        EXPECT_NEAR(v1, frame.ch1.volts[i], 5e-7 * std::abs(frame.ch1.volts[i]) + 1e-12) << line;
        EXPECT_NEAR(v2, frame.ch2.volts[i], 5e-7 * std::abs(frame.ch2.volts[i]) + 1e-12) << line;
    }
    EXPECT_EQ(k, kLastDrawnSample + 1);
}

// A folder as a recording leaves it: files named by their arrival time, one of them a flat
// trace with no frequency and one clipped.
TEST_F(ReadBack, MeasurementTablesOfAFolderReadInPandasAndJson) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("rec"));
    const std::vector<std::pair<const char*, std::string>> recorded{
        {"rec/20261224-193900.123.txt",
         frame_text([](int k) { return sine(k, 50.9, 16000); },
                    [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; })},
        {"rec/20261224-193901.480.txt",
         frame_text([](int) { return 32768.0 + 1000; }, [](int k) { return sine(k, 20, 40000); })},
    };
    QStringList arguments{"--render"};
    std::vector<Measurements> want;
    for (const auto& [name, text] : recorded) {
        put_file(path(name), waveform_file_text(snapshot_at_1v_10ms(text)));
        arguments << QLatin1String(name);
        const FrameSamples f = frame_samples(text, 0.02f, 0.02f, 0.0002f);
        want.push_back(measure_channel(f.ch1, f.Tbase_scale));
        want.push_back(measure_channel(f.ch2, f.Tbase_scale));
    }
    for (const char* format : {"csv", "json"}) {
        const Finished r =
            run_orvane(dir.path(), arguments + QStringList{"--measure", "--format", format});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        put_file(dir.filePath(QStringLiteral("table.") + QLatin1String(format)), r.out);
    }

    // One line "reader file key value" for each value each reader found.
    const Finished r = python("import json, pandas\n"
                              "for row in " +
                              kPandasReadsTable +
                              ".to_dict('records'):\n"
                              "    for k, v in row.items(): print('pandas', row['file'], k, v)\n"
                              "for line in open('table.json'):\n"
                              "    row = json.loads(line)\n"
                              "    for k, v in row.items(): print('json', row['file'], k, v)\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, std::map<std::string, std::string>> read; // "reader file" -> key -> v
    std::istringstream lines(r.out);
    for (std::string reader, file, key, value; lines >> reader >> file >> key >> value;)
        read[reader + " " + file][key] = value;
    ASSERT_EQ(read.size(), 4u) << r.out;

    for (const char* reader : {"pandas", "json"}) {
        for (std::size_t n = 0; n < recorded.size(); ++n) {
            const std::map<std::string, std::string>& row =
                read[std::string(reader) + " " + recorded[n].first];
            EXPECT_EQ(row.size(), 19u) << reader;
            for (int channel = 1; channel <= 2; ++channel) {
                const Measurements& m = want[2 * n + static_cast<std::size_t>(channel) - 1];
                const std::string ch = "ch" + std::to_string(channel) + "_";
                for (const MeasurementField& field : kMeasurementFields) {
                    const std::string at = std::string(reader) + " " + recorded[n].first + " " +
                                           ch + std::string(field.name);
                    ASSERT_TRUE(row.count(ch + std::string(field.name))) << at;
                    const std::string& got = row.at(ch + std::string(field.name));
                    const std::optional<double> value = field.value(m);
                    if (!value) {
                        EXPECT_EQ(got, std::string(reader) == "json" ? "None" : "nan") << at;
                        continue;
                    }
                    EXPECT_NEAR(std::strtod(got.c_str(), nullptr), *value,
                                5e-6 * std::abs(*value) + 1e-12)
                        << at;
                }
                const bool json = std::string(reader) == "json";
                EXPECT_EQ(row.at(ch + "clipped"),
                          m.clipped ? (json ? "True" : "yes") : (json ? "False" : "no"));
            }
        }
    }
    // The flat trace has no frequency and the large sine clips: both cases were in the table.
    EXPECT_FALSE(want[2].frequency);
    EXPECT_TRUE(want[3].clipped);
}

// Export samples... from the window, of a loaded file whose name would break a line or a cell:
// the name stays inside its comment line, and pandas reads the columns the README names and
// every sample, whatever the name.
class ExportedFromTheWindow : public OrvaneFixture,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportedFromTheWindow, ReadsInPandasWhateverTheFileName) {
    start();
    const QString name = QString::fromUtf8(GetParam());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(path(name)).path()));
    write_file(name, waveform_file_text(snapshot_at_1v_10ms()));
    window->load_waveform_file(path(name));
    ASSERT_TRUE(messages.empty()) << messages.front();
    FrameTools& tools = *window->frame_tools;
    tools.choose_save = [this](QWidget*, const SaveRequest&) { return path("scope.csv"); };
    tools.export_samples->trigger();
    ASSERT_TRUE(messages.empty()) << messages.front();

    const std::string csv = read_file("scope.csv");
    EXPECT_NE(csv.find("\r\n# source: waveform file " + line_safe_name(path(name).toStdString()) +
                       "\r\n"),
              std::string::npos)
        << csv.substr(0, 300);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    const Finished r = run_program(
        QStandardPaths::findExecutable("python3", {"/usr/bin"}), dir.path(),
        {"-c", QString::fromStdString("import pandas\nframe = " + kPandasReadsCsv +
                                      "\nprint(','.join(frame.columns), len(frame))\n")},
        env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "index,time_s,ch1_raw,ch2_raw,ch1_v,ch2_v " +
                         std::to_string(kDrawnSampleCount) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Names, ExportedFromTheWindow,
                         ::testing::Values("dir/load\nme,\"x\".txt", "a\rb,c.txt", "tab\there.txt",
                                           "#hash,\"q\".txt", "back\\slash.txt", "=1+1,@x.txt"));

} // namespace
} // namespace orvane::testing
