// The frame in the forms other tools read: the sigrok session's archive and members, and the
// measurement table as CSV and JSON lines.

#include "core/analysis/measurement_table.h"
#include "core/files/sigrok_session.h"
#include "core/panel/front_panel.h"
#include "platform/zip_archive.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <zip.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace orvane::testing {
namespace {

// --- the ZIP writer, read back with libzip's reader --------------------------------------

struct ReadMember {
    std::string bytes;
    std::time_t mtime = 0;
    std::uint16_t method = 0;
};

std::vector<std::pair<std::string, ReadMember>> unzip(const std::string& archive) {
    std::vector<std::pair<std::string, ReadMember>> members;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!z) {
        ADD_FAILURE() << "not a ZIP archive: " << zip_error_strerror(&error);
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return members;
    }
    zip_error_fini(&error);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        EXPECT_EQ(zip_stat_index(z, index, 0, &st), 0);
        ReadMember m;
        m.mtime = st.mtime;
        m.method = st.comp_method;
        m.bytes.resize(st.size);
        zip_file_t* f = zip_fopen_index(z, index, 0);
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(zip_fread(f, m.bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
            zip_fclose(f);
        }
        members.emplace_back(st.name, m);
    }
    zip_discard(z);
    return members;
}

TEST(ZipArchive, HoldsTheMembersInOrderDeflatedAndStampedAndIsTheSameBytesEachTime) {
    const std::time_t when = 1'798'000'000; // late 2026
    std::string large(100000, 'x');
    for (std::size_t i = 0; i < large.size(); i += 7)
        large[i] = static_cast<char>(i % 251);
    const std::vector<ZipMember> members{{"version", "2"}, {"empty", ""}, {"large", large}};
    const ZipBytes zipped = zip_archive(members, when);
    ASSERT_TRUE(zipped.why.empty()) << zipped.why;
    EXPECT_EQ(zipped.bytes.substr(0, 4), std::string("PK\x03\x04", 4));

    const auto read = unzip(zipped.bytes);
    ASSERT_EQ(read.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(read[i].first, members[i].name);
        EXPECT_EQ(read[i].second.bytes, members[i].bytes) << members[i].name;
        // ZIP keeps local time to two seconds.
        EXPECT_LE(std::abs(static_cast<double>(read[i].second.mtime - when)), 2) << members[i].name;
    }
    EXPECT_EQ(read[2].second.method, ZIP_CM_DEFLATE);
    EXPECT_LT(zipped.bytes.size(), large.size() / 2);

    EXPECT_EQ(zip_archive(members, when).bytes, zipped.bytes);
    EXPECT_NE(zip_archive(members, when + 60).bytes, zipped.bytes);
}

// --- the sigrok session -------------------------------------------------------------------

struct RateCase {
    const char* name;
    float Tbase_scale;
    std::optional<std::uint64_t> rate;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionSamplerate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SessionSamplerate, IsOneOverTheTimeBaseInWholeHertz) {
    EXPECT_EQ(session_samplerate(GetParam().Tbase_scale), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SessionSamplerate,
    ::testing::Values(
        // The single-precision scales are not exact: 0.0002f is 1 / 5000.0001.
        RateCase{"At500us", kTbaseRows[kTime0500us].scale, 100000},
        RateCase{"At10ms", kTbaseRows[kTime0010ms].scale, 5000},
        RateCase{"At200ms", kTbaseRows[kTbaseRows.size() - 1].scale, 250},
        RateCase{"HandEditedThird", 0.003f, 333}, RateCase{"OneHertz", 1.0f, 1},
        RateCase{"Zero", 0.0f, std::nullopt}, RateCase{"Negative", -0.0002f, std::nullopt},
        RateCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        RateCase{"Infinite", std::numeric_limits<float>::infinity(), std::nullopt},
        RateCase{"BelowOneHertz", 3.0f, std::nullopt},
        RateCase{"AbsurdlyFast", 1e-20f, std::nullopt}),
    RowName());

FrameSamples ramp_frame() {
    const std::string text = frame_text([](int k) { return k * 128.0 + k % 7; },
                                        [](int k) { return 65535.0 - k * 100; });
    return frame_samples(text, kVdivRows[kVdiv1000mv].scale, kVdivRows[1].scale,
                         kTbaseRows[kTime0010ms].scale);
}

std::vector<float> floats_le(const std::string& bytes) {
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<float> values;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t bits = 0;
        for (int b = 3; b >= 0; --b)
            bits =
                (bits << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
        values.push_back(std::bit_cast<float>(bits));
    }
    return values;
}

TEST(SigrokSession, HoldsTheDrawnSamplesInVoltsAtTheTimeBasesRate) {
    const FrameSamples f = ramp_frame();
    const ZipBytes session = sigrok_session(f, 1'798'000'000);
    ASSERT_TRUE(session.why.empty()) << session.why;
    const auto read = unzip(session.bytes);
    std::vector<std::string> names;
    for (const auto& [name, m] : read)
        names.push_back(name);
    ASSERT_EQ(names,
              (std::vector<std::string>{"version", "metadata", "analog-1-1-1", "analog-1-2-1"}));
    EXPECT_EQ(read[0].second.bytes, "2");
    EXPECT_EQ(read[1].second.bytes, "[global]\nsigrok version=0.5.2\n\n[device 1]\n"
                                    "samplerate=5000\ntotal analog=2\nanalog1=CH1\nanalog2=CH2\n");
    for (int channel = 1; channel <= 2; ++channel) {
        const ChannelSamples& c = channel == 1 ? f.ch1 : f.ch2;
        const std::vector<float> v =
            floats_le(read[static_cast<std::size_t>(channel) + 1].second.bytes);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(kDrawnSampleCount));
        for (int k = kFirstDrawnSample; k <= kLastDrawnSample; ++k)
            ASSERT_EQ(v[static_cast<std::size_t>(k - kFirstDrawnSample)],
                      static_cast<float>(c.volts[static_cast<std::size_t>(k)]))
                << "CH" << channel << " sample " << k;
    }
    // Worked by hand: sample 3 is raw 387 on CH1 at 1 V/div, -9.857192 V; mid-scale is 0 V.
    EXPECT_FLOAT_EQ(floats_le(read[2].second.bytes).front(), -9.857192f);
}

TEST(SigrokSession, WithoutASampleRateSaysWhyAndMakesNoFile) {
    FrameSamples f = ramp_frame();
    f.Tbase_scale = 0;
    EXPECT_FALSE(sigrok_session_members(f));
    const ZipBytes session = sigrok_session(f, 0);
    EXPECT_TRUE(session.bytes.empty());
    EXPECT_EQ(session.why,
              "the time base (0 s per sample) gives no sample rate a sigrok session can hold");
}

// --- the measurement table ----------------------------------------------------------------

MeasurementRow measured_row(std::string label) {
    MeasurementRow row;
    row.label = std::move(label);
    row.ch1 = {3.99816, 1.99908, -1.99908, 0.0347455, 1.4254, 50.0, 0.02, 0.5, false};
    // A flat, clipped trace: no frequency, period or duty.
    row.ch2 = {0, 12.1753, 12.1753, 12.1753, 0, std::nullopt, std::nullopt, std::nullopt, true};
    return row;
}

const std::string kHeader =
    "file,ch1_vpp,ch1_max,ch1_min,ch1_mean,ch1_rms,ch1_freq,ch1_period,ch1_duty,ch2_vpp,"
    "ch2_max,ch2_min,ch2_mean,ch2_rms,ch2_freq,ch2_period,ch2_duty,ch1_clipped,ch2_clipped\n";

TEST(MeasurementTable, CsvHasAHeaderAndARowPerFrameWithDashesForMissingValues) {
    const std::string csv =
        measurement_table_csv("file", {measured_row("runs/a.txt"), measured_row("b.txt")});
    EXPECT_EQ(csv, kHeader + "runs/a.txt,3.99816,1.99908,-1.99908,0.0347455,1.4254,50,0.02,0.5,0,"
                             "12.1753,12.1753,12.1753,0,-,-,-,no,yes\n"
                             "b.txt,3.99816,1.99908,-1.99908,0.0347455,1.4254,50,0.02,0.5,0,"
                             "12.1753,12.1753,12.1753,0,-,-,-,no,yes\n");
    // The values are those of the text line, so a script may read either.
    const std::string text = measurement_line(1, measured_row("").ch1);
    EXPECT_EQ(text, "CH1 vpp=3.99816 max=1.99908 min=-1.99908 mean=0.0347455 rms=1.4254 "
                    "freq=50 period=0.02 duty=0.5 clipped=no");
    EXPECT_EQ(measurement_table_csv("time", {}), "time" + kHeader.substr(4));
}

TEST(MeasurementTable, LabelsThatWouldBreakAColumnAreQuoted) {
    const struct {
        std::string label, field;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"a,b.txt", "\"a,b.txt\""},
        {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
        {"two\nlines.txt", "\"two\nlines.txt\""},
        // Begun as a spreadsheet formula is, it is quoted; only the first character tells.
        {"=HYPERLINK(x).txt", "\"=HYPERLINK(x).txt\""},
        {"+1.txt", "\"+1.txt\""},
        {"-2.txt", "\"-2.txt\""},
        {"@SUM(A1).txt", "\"@SUM(A1).txt\""},
        {"\t=1.txt", "\"\t=1.txt\""},
        {"a=b-c+d@e.txt", "a=b-c+d@e.txt"},
    };
    for (const auto& c : cases) {
        const std::string row = measurement_csv_row(measured_row(c.label));
        EXPECT_EQ(row.substr(0, c.field.size() + 1), c.field + ",") << c.label;
    }
}

TEST(MeasurementTable, JsonLinesParseWithTheCsvsKeysNullsAndFlags) {
    const std::string label = "od\"d \\ na\tme,\x01.txt";
    const std::string line = measurement_json_line("file", measured_row(label));
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << line;
    const QJsonObject o = doc.object();
    EXPECT_EQ(o.value("file").toString().toStdString(), label);
    EXPECT_EQ(o.value("ch1_vpp").toDouble(), 3.99816);
    EXPECT_EQ(o.value("ch1_freq").toDouble(), 50);
    EXPECT_TRUE(o.value("ch2_freq").isNull());
    EXPECT_TRUE(o.value("ch2_duty").isNull());
    EXPECT_EQ(o.value("ch1_clipped"), QJsonValue(false));
    EXPECT_EQ(o.value("ch2_clipped"), QJsonValue(true));

    // Every key of the CSV, in its order, and nothing else.
    QStringList keys;
    for (std::size_t at = line.find(",\""); at != std::string::npos;
         at = line.find(",\"", at + 1)) {
        const std::size_t end = line.find("\":", at);
        keys << QString::fromStdString(line.substr(at + 2, end - at - 2));
    }
    EXPECT_EQ(keys.join(',').toStdString() + "\n", kHeader.substr(5));
    EXPECT_EQ(o.size(), keys.size() + 1);
}

// With the math trace, its columns follow all of the channels', which stay where they were.
TEST(MeasurementTable, TheMathTraceGetsColumnsOfItsOwnAfterTheChannels) {
    MeasurementRow row = measured_row("a.txt");
    row.math = Measurements{5.5, 3.25, -2.25, 0.5, 2, 100, 0.01, 0.25, true};
    const std::string csv = measurement_table_csv("file", {row});
    const std::string math_keys = ",math_vpp,math_max,math_min,math_mean,math_rms,math_freq,"
                                  "math_period,math_duty,math_clipped\n";
    EXPECT_EQ(csv, kHeader.substr(0, kHeader.size() - 1) + math_keys +
                       "a.txt,3.99816,1.99908,-1.99908,0.0347455,1.4254,50,0.02,0.5,0,"
                       "12.1753,12.1753,12.1753,0,-,-,-,no,yes,5.5,3.25,-2.25,0.5,2,100,0.01,"
                       "0.25,yes\n");
    EXPECT_EQ(measurement_csv_header("file", true), csv.substr(0, csv.find('\n') + 1));

    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(measurement_json_line("file", row)))
            .object();
    EXPECT_EQ(o.value("math_vpp").toDouble(), 5.5);
    EXPECT_EQ(o.value("math_duty").toDouble(), 0.25);
    EXPECT_EQ(o.value("math_clipped"), QJsonValue(true));
    EXPECT_EQ(o.value("ch2_clipped"), QJsonValue(true));
    EXPECT_EQ(o.size(), static_cast<qsizetype>(measurement_keys(true).size()) + 1);
}

} // namespace
} // namespace orvane::testing
