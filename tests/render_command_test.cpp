// orvane --render: waveform files to pictures, samples and measurements without a window, run
// as a script runs it (no display), and its picture held to the window's own screen.

#include "core/files/waveform_lines.h"
#include "core/frame/trigger.h"
#include "core/panel/front_panel.h"
#include "core/panel/panel_selection.h"
#include "drawing/screen_renderer.h"
#include "drawing/waveform_screen.h"
#include "support/child_process.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"
#include "support/waveform_snapshot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include <csignal>
#include <unistd.h>

namespace orvane::testing {
namespace {

// The window's own settings after start-up, with the display mode, positions, cursors and
// frame a row asks for.
WaveformSnapshot snapshot_from(Orvane& w) {
    WaveformSnapshot s;
    s.panel = w.panel();
    const std::vector<QRadioButton*> options = w.waveform_options();
    for (std::size_t i = 0; i < options.size(); ++i)
        s.options[i] = options[i]->isChecked();
    s.Vposch1 = 200;
    s.Vposch2 = 400;
    s.VScroll1 = 40;
    s.VScroll2 = 300;
    s.HScroll1 = 20;
    s.HScroll2 = 420;
    s.Info_on = true;
    s.Rx_data = frame_text([](int k) { return sine(k, 50.9, 20000); },
                           [](int k) { return (k - 3) % 64 < 20 ? 52000.0 : 14000.0; });
    return s;
}

// The file's time-base lines with only the row `row` true, or none at all.
void time_base(WaveformSnapshot& s, std::optional<int> row) {
    for (std::size_t i = 0; i < kTbaseRows.size(); ++i)
        s.options[kWaveformTbaseOptions + i] = row && static_cast<std::size_t>(*row) == i;
}
void modes(WaveformSnapshot& s, bool ch1, bool alt, bool ch2) {
    s.options[kWaveformModeOptions] = ch1;
    s.options[kWaveformModeOptions + 1] = alt;
    s.options[kWaveformModeOptions + 2] = ch2;
}

struct PictureCase {
    const char* name;
    void (*change)(WaveformSnapshot&);
};

const PictureCase kPictureCases[] = {
    {"ReadoutsOnAlt", [](WaveformSnapshot&) {}},
    {"ReadoutsOff", [](WaveformSnapshot& s) { s.Info_on = false; }},
    // Beyond the scroll bars: the window holds them at their ends.
    {"PositionsBeyondTheirBars",
     [](WaveformSnapshot& s) {
         s.Vposch1 = 900;
         s.Vposch2 = -30;
         s.VScroll1 = -5;
         s.VScroll2 = 999;
         s.HScroll1 = 700;
         s.HScroll2 = 700;
     }},
    // Two modes selected: the later one wins, as the exclusive group leaves it.
    {"Ch1AndCh2Selected", [](WaveformSnapshot& s) { modes(s, true, false, true); }},
    {"NoModeSelected", [](WaveformSnapshot& s) { modes(s, false, false, false); }},
    {"OnlyCh1", [](WaveformSnapshot& s) { modes(s, true, false, false); }},
    // Display mode and the 500 us time base are coupled while the file is applied.
    {"AltAt500usShowsCh1", [](WaveformSnapshot& s) { time_base(s, kTime0500us); }},
    {"Ch1AndAltAt500usShowsCh1",
     [](WaveformSnapshot& s) {
         modes(s, true, true, false);
         time_base(s, kTime0500us);
     }},
    {"Ch2At500us",
     [](WaveformSnapshot& s) {
         modes(s, false, false, true);
         time_base(s, kTime0500us);
     }},
    {"NoModeAt500us",
     [](WaveformSnapshot& s) {
         modes(s, false, false, false);
         time_base(s, kTime0500us);
     }},
    {"AltAt1ms", [](WaveformSnapshot& s) { time_base(s, kTime0001ms); }},
    {"AltWithNoTimeBase", [](WaveformSnapshot& s) { time_base(s, std::nullopt); }},
    {"ShortFrame", [](WaveformSnapshot& s) { s.Rx_data = s.Rx_data.substr(0, 1000); }},
    {"OtherScales",
     [](WaveformSnapshot& s) {
         s.panel.Ch1_vdiv_str = "25 mV";
         s.panel.Ch1_scale = 0.0005f;
         s.panel.Tbase_str = "200 mS";
         s.panel.Tbase_scale = 0.004f;
     }},
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderPicture : public OrvaneFixture, public ::testing::WithParamInterface<PictureCase> {};

// The PNG of --render is the window's screen after loading the same file, pixel for pixel.
TEST_P(RenderPicture, IsTheWindowsScreenAfterLoadingTheFile) {
    start();
    WaveformSnapshot s = snapshot_from(*window);
    GetParam().change(s);
    write_file("wave.txt", waveform_file_text(s));

    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("wave.txt"));
    };
    window->Load_data_Click();
    ASSERT_TRUE(messages.empty()) << messages.front();
    const QImage shown = window->screen.image().convertToFormat(QImage::Format_RGB32);

    const Finished r = run_orvane(dir.path(), {"--render", "wave.txt", "--png", "wave.png"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const QImage rendered = QImage(path("wave.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), shown.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += rendered.pixel(x, y) != shown.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // And the same as drawn in this process without a window.
    EXPECT_EQ(waveform_picture(s).convertToFormat(QImage::Format_RGB32), shown);
}

INSTANTIATE_TEST_SUITE_P(Files, RenderPicture, ::testing::ValuesIn(kPictureCases), RowName());

// The loaded file's positions are held by the same ranges as the window's scroll bars.
TEST_F(OrvaneFixture, RenderHoldsPositionsToTheScrollBarRanges) {
    const auto range = [](const QScrollBar* b) { return std::pair{b->minimum(), b->maximum()}; };
    const auto pair = [](PositionRange r) { return std::pair{r.lo, r.hi}; };
    EXPECT_EQ(range(window->control<QScrollBar>("Vposch1")), pair(kVposRange));
    EXPECT_EQ(range(window->control<QScrollBar>("Vposch2")), pair(kVposRange));
    EXPECT_EQ(range(window->control<QScrollBar>("VScroll1")), pair(kVScrollRange));
    EXPECT_EQ(range(window->control<QScrollBar>("VScroll2")), pair(kVScrollRange));
    EXPECT_EQ(range(window->control<QScrollBar>("HScroll1")), pair(kHScroll1Range));
    EXPECT_EQ(range(window->control<QScrollBar>("HScroll2")), pair(kHScroll2Range));
}

// --- the command over a table ---------------------------------------------------------------

struct CommandCase {
    const char* name;
    QStringList arguments;
    int exit_code;
    std::vector<std::string> out_lines_start; // each line of standard output starts so
    std::string err;                          // standard error contains this ($DIR: the folder)
    QStringList written;                      // files there afterwards
    QStringList not_written;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderCommand : public ::testing::TestWithParam<CommandCase> {};

const std::string kTryHelp = "\nTry 'orvane --help' for more information.\n";

TEST_P(RenderCommand, WritesWhatItIsAskedAndEndsWithItsStatus) {
    const CommandCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const WaveformSnapshot s = snapshot_at_1v_10ms();
    for (const char* name : {"a.txt", "sub/a.txt", "b.txt", "d/w.csv", "refs/b.png"}) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        put_file(dir.filePath(name), waveform_file_text(s));
    }
    put_file(dir.filePath("short.txt"), "5\r\nG\r\ng\r\nU\r\nu\r\n");
    QDir(dir.path()).mkpath("lists");
    put_file(dir.filePath("lists/b.csv"), "b.txt\n");
    put_file(dir.filePath("run\n1.txt"), waveform_file_text(s));
    // Other names of a.txt: a link and a hard link.
    ASSERT_TRUE(QFile::link(dir.filePath("a.txt"), dir.filePath("alias.png")));
    ASSERT_TRUE(QFile::link(dir.filePath("b.txt"), dir.filePath("b-alias.csv")));
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("a.txt")).constData(),
                     QFile::encodeName(dir.filePath("hard.csv")).constData()),
              0);
    WaveformSnapshot norate = s;
    norate.panel.Tbase_scale = 0;
    put_file(dir.filePath("norate.txt"), waveform_file_text(norate));

    const Finished r = run_orvane(dir.path(), c.arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), c.out_lines_start.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(c.out_lines_start[i], 0), 0u) << lines[i];
    std::string err = c.err;
    if (const auto at = err.find("$DIR"); at != std::string::npos)
        err.replace(at, 4, dir.path().toStdString());
    if (err.empty()) {
        EXPECT_EQ(r.err.find("orvane:"), std::string::npos) << r.err;
    } else {
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    }
    for (const QString& name : c.written)
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).isFile()) << name.toStdString();
    for (const QString& name : c.not_written)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    // No input is ever written over, whatever else happened.
    for (const char* name : {"a.txt", "sub/a.txt", "b.txt", "d/w.csv", "refs/b.png", "run\n1.txt"})
        EXPECT_TRUE(file_bytes(dir.filePath(name)) == waveform_file_text(s))
            << name << " was written over";
    // Whatever was written is whole: a PNG of the screen, a CSV that says where it came from.
    for (const QString& name : c.written) {
        if (name.endsWith(".png")) {
            EXPECT_EQ(QImage(dir.filePath(name)).size(), QSize(517, 413)) << name.toStdString();
        }
        if (name.endsWith(".csv")) {
            const QByteArray csv = QByteArray::fromStdString(file_bytes(dir.filePath(name)));
            EXPECT_TRUE(csv.startsWith("# Orvane samples\r\n# source: waveform file " +
                                       dir.path().toUtf8() + "/"))
                << name.toStdString();
            EXPECT_EQ(csv.count('\n'), 9 + 509);
        }
        if (name.endsWith(".sr")) {
            EXPECT_EQ(file_bytes(dir.filePath(name)).substr(0, 4), std::string("PK\x03\x04", 4));
        }
    }
}

const char* kCh1 = "CH1 vpp=";
const char* kCh2 = "CH2 vpp=";

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCommand,
    ::testing::Values(
        CommandCase{
            "OneFileEverything",
            {"--render", "a.txt", "--png", "a.png", "--csv", "a.csv", "--sr", "a.sr", "--measure"},
            0,
            {std::string(kCh1), kCh2},
            "",
            {"a.png", "a.csv", "a.sr"},
            {}},
        CommandCase{"OneFileMeasureOnly",
                    {"--measure", "--render", "b.txt"},
                    0,
                    {std::string(kCh1), kCh2},
                    "",
                    {},
                    {"b.png", "b.csv"}},
        CommandCase{"OneFileIntoAFolder",
                    {"--render", "a.txt", "--png", "sub"},
                    0,
                    {},
                    "",
                    {"sub/a.png"},
                    {}},
        CommandCase{"SeveralFiles",
                    {"--render", "a.txt", "b.txt", "--png", "pictures", "--csv", "samples", "--sr",
                     "sessions", "--measure"},
                    0,
                    {"a.txt: CH1 vpp=", "a.txt: CH2 vpp=", "b.txt: CH1 vpp=", "b.txt: CH2 vpp="},
                    "",
                    {"pictures/a.png", "pictures/b.png", "samples/a.csv", "samples/b.csv",
                     "sessions/a.sr", "sessions/b.sr"},
                    {}},
        CommandCase{"MeasureAsCsv",
                    {"--render", "a.txt", "short.txt", "b.txt", "--measure", "--format", "csv"},
                    1,
                    {"file,ch1_vpp,ch1_max,", "a.txt,", "b.txt,"},
                    "orvane: Could not load $DIR/short.txt: it ends after line 5",
                    {},
                    {}},
        CommandCase{"MeasureAsJson",
                    {"--render", "a.txt", "b.txt", "--measure", "--format", "json"},
                    0,
                    {"{\"file\":\"a.txt\",\"ch1_vpp\":", "{\"file\":\"b.txt\",\"ch1_vpp\":"},
                    "",
                    {},
                    {}},
        CommandCase{"MeasureAsText",
                    {"--render", "a.txt", "--measure", "--format", "text"},
                    0,
                    {std::string(kCh1), kCh2},
                    "",
                    {},
                    {}},
        CommandCase{"SessionWithoutASampleRate",
                    {"--render", "a.txt", "norate.txt", "--sr", "out", "--csv", "out"},
                    1,
                    {},
                    "orvane: Could not save $DIR/out/norate.sr: the time base (0 s per sample) "
                    "gives no sample rate a sigrok session can hold\n",
                    {"out/a.sr", "out/a.csv", "out/norate.csv"},
                    {"out/norate.sr"}},
        CommandCase{"FormatWithoutMeasure",
                    {"--render", "a.txt", "--csv", "a.csv", "--format", "csv"},
                    2,
                    {},
                    "orvane: --format goes only with --measure" + kTryHelp,
                    {},
                    {"a.csv"}},
        CommandCase{"UnknownFormat",
                    {"--render", "a.txt", "--measure", "--format", "xml"},
                    2,
                    {},
                    "orvane: --format is text, csv or json, not 'xml'" + kTryHelp,
                    {},
                    {}},
        CommandCase{"SrWithoutRender",
                    {"a.txt", "--sr", "a.sr"},
                    2,
                    {},
                    "orvane: --sr goes only with --render" + kTryHelp,
                    {},
                    {"a.sr"}},
        CommandCase{"RefusedFileAmongGoodOnes",
                    {"--render", "a.txt", "short.txt", "b.txt", "--png", "out"},
                    1,
                    {},
                    "orvane: Could not load $DIR/short.txt: it ends after line 5, and a "
                    "waveform file has 54 lines.\n",
                    {"out/a.png", "out/b.png"},
                    {"out/short.png"}},
        CommandCase{"MissingFile",
                    {"--render", "gone.txt", "--png", "gone.png"},
                    1,
                    {},
                    "orvane: Could not load $DIR/gone.txt: No such file or directory.\n",
                    {},
                    {"gone.png"}},
        CommandCase{"OutputNotWritable",
                    {"--render", "a.txt", "--png", "no/such/folder/a.png"},
                    1,
                    {},
                    "orvane: Could not save $DIR/no/such/folder/a.png: No such file or "
                    "directory\n",
                    {},
                    {"no"}},
        CommandCase{"SameNameTwice",
                    {"--render", "a.txt", "sub/a.txt", "--png", "out"},
                    2,
                    {},
                    "orvane: a.txt and sub/a.txt would both write $DIR/out/a.png\n",
                    {},
                    {"out/a.png"}},
        // An output that is an input, by its name, inside the output folder, through a link or
        // as a hard link, is refused before anything is written.
        CommandCase{"PngNamesTheInput",
                    {"--render", "a.txt", "--png", "a.txt", "--measure"},
                    2,
                    {},
                    "orvane: $DIR/a.txt is the input a.txt, which it would overwrite\n",
                    {},
                    {}},
        CommandCase{"CsvFolderHoldsAnInput",
                    {"--render", "d/w.csv", "--csv", "d"},
                    2,
                    {},
                    "orvane: $DIR/d/w.csv is the input d/w.csv, which it would overwrite\n",
                    {},
                    {}},
        CommandCase{"CsvFolderHoldsOneOfSeveralInputs",
                    {"--render", "b.txt", "d/w.csv", "--csv", "d", "--png", "out"},
                    2,
                    {},
                    "is the input d/w.csv, which it would overwrite\n",
                    {},
                    {"d/b.csv", "out"}},
        CommandCase{"PngThroughALinkToTheInput",
                    {"--render", "a.txt", "--png", "alias.png"},
                    2,
                    {},
                    "orvane: $DIR/alias.png is the input a.txt, which it would overwrite\n",
                    {},
                    {}},
        CommandCase{"CsvAHardLinkOfTheInput",
                    {"--render", "a.txt", "--csv", "hard.csv"},
                    2,
                    {},
                    "orvane: $DIR/hard.csv is the input a.txt, which it would overwrite\n",
                    {},
                    {}},
        // The reference is read as the inputs are, and is no more an output.
        CommandCase{"PngNamesTheReference",
                    {"--render", "a.txt", "--reference", "b.txt", "--png", "b.txt"},
                    2,
                    {},
                    "orvane: $DIR/b.txt is the reference b.txt, which it would overwrite\n",
                    {},
                    {}},
        CommandCase{
            "CsvThroughALinkToTheReference",
            {"--render", "a.txt", "--reference", "b.txt", "--csv", "b-alias.csv", "--measure"},
            2,
            {},
            "orvane: $DIR/b-alias.csv is the reference b.txt, which it would overwrite\n",
            {},
            {}},
        CommandCase{"CsvNamesTheListOfInputs",
                    {"--render", "--files-from", "lists/b.csv", "--csv", "lists"},
                    2,
                    {},
                    "orvane: $DIR/lists/b.csv is the list lists/b.csv, which it would "
                    "overwrite\n",
                    {},
                    {}},
        CommandCase{"PngFolderHoldsTheReference",
                    {"--render", "a.txt", "b.txt", "--reference", "refs/b.png", "--png", "refs"},
                    2,
                    {},
                    "orvane: $DIR/refs/b.png is the reference refs/b.png, which it would "
                    "overwrite\n",
                    {},
                    {"refs/a.png"}},
        // A line end in a name would make one line two; it is escaped as \n.
        CommandCase{"NameWithALineEnd",
                    {"--render", "a.txt", "run\n1.txt", "--measure"},
                    0,
                    {"a.txt: CH1 vpp=", "a.txt: CH2 vpp=", "run\\n1.txt: CH1 vpp=",
                     "run\\n1.txt: CH2 vpp="},
                    "",
                    {},
                    {}},
        CommandCase{"RefusedNameWithALineEnd",
                    {"--render", "run\n1.txt", "no\nsuch.txt", "--measure"},
                    1,
                    {"run\\n1.txt: CH1 vpp=", "run\\n1.txt: CH2 vpp="},
                    "orvane: Could not load $DIR/no\\nsuch.txt: No such file or directory.\n",
                    {},
                    {}},
        CommandCase{"FolderCannotBeMade",
                    {"--render", "a.txt", "b.txt", "--png", "a.txt/pictures"},
                    1,
                    {},
                    "orvane: Could not make the folder a.txt/pictures: Not a directory\n",
                    {},
                    {}},
        // The math trace measured as a third line; its name also in capitals and blanks.
        CommandCase{"MathMeasured",
                    {"--render", "a.txt", "--math", "CH1 - CH2", "--measure"},
                    0,
                    {std::string(kCh1), kCh2, "MATH vpp="},
                    "",
                    {},
                    {}},
        // Without its reference a picture would pass for one with it: nothing is written.
        CommandCase{"ReferenceMissing",
                    {"--render", "a.txt", "--reference", "gone.txt", "--png", "a.png"},
                    1,
                    {},
                    "orvane: Could not load the reference $DIR/gone.txt: No such file or "
                    "directory.\n",
                    {},
                    {"a.png"}},
        CommandCase{"ReferenceCutShort",
                    {"--render", "a.txt", "--reference", "short.txt", "--measure"},
                    1,
                    {},
                    "orvane: Could not load the reference $DIR/short.txt: it ends after line 5",
                    {},
                    {}},
        CommandCase{"AverageOfOneFile",
                    {"--render", "a.txt", "--measure", "--average", "16"},
                    2,
                    {},
                    "orvane: --average goes with the window, not with --render" + kTryHelp,
                    {},
                    {}},
        CommandCase{"PersistenceOfOneFile",
                    {"--render", "a.txt", "--png", "a.png", "--persistence", "inf"},
                    2,
                    {},
                    "orvane: --persistence goes with the window, not with --render" + kTryHelp,
                    {},
                    {"a.png"}},
        CommandCase{"TriggerUnread",
                    {"--render", "a.txt", "--png", "a.png", "--trigger", "ch3,rising,0.5"},
                    2,
                    {},
                    "orvane: --trigger needs ch1 or ch2, rising or falling and a level in volts, "
                    "as ch1,rising,0.5,50%, not 'ch3,rising,0.5'" +
                        kTryHelp,
                    {},
                    {"a.png"}},
        CommandCase{"NoOutputOption",
                    {"--render", "a.txt"},
                    2,
                    {},
                    "orvane: --render needs --png, --csv, --sr, --measure, --limit or --mask" +
                        kTryHelp,
                    {},
                    {}},
        CommandCase{"NoFile",
                    {"--render", "--measure"},
                    2,
                    {},
                    "orvane: --render needs at least one waveform file" + kTryHelp,
                    {},
                    {}},
        CommandCase{"PngWithoutRender",
                    {"a.txt", "--png", "a.png"},
                    2,
                    {},
                    "orvane: --png goes only with --render" + kTryHelp,
                    {},
                    {"a.png"}},
        CommandCase{"RenderWithPort",
                    {"--render", "a.txt", "--measure", "--port", "3"},
                    2,
                    {},
                    "orvane: --render opens no port; leave out --port" + kTryHelp,
                    {},
                    {}},
        CommandCase{"PngWithoutName",
                    {"--render", "a.txt", "--png"},
                    2,
                    {},
                    "orvane: Missing value after '--png'." + kTryHelp,
                    {},
                    {}},
        CommandCase{"UnknownOption",
                    {"--render", "a.txt", "--svg", "a.svg"},
                    2,
                    {},
                    "orvane: Unknown option 'svg'." + kTryHelp,
                    {},
                    {"a.svg"}}),
    RowName());

// With --trigger the picture is the file's frame aligned as the window aligns a live one, with the
// trigger's marks; the samples written stay those of the file.
TEST(RenderTrigger, AlignsThePictureAndKeepsTheSamplesAsTheyCame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const WaveformSnapshot s = snapshot_at_1v_10ms();
    put_file(dir.filePath("a.txt"), waveform_file_text(s));
    const QString trigger = "ch1,rising,0.5,40%";
    const Finished raw =
        run_orvane(dir.path(), {"--render", "a.txt", "--png", "raw.png", "--csv", "raw.csv"});
    const Finished aligned = run_orvane(dir.path(), {"--render", "a.txt", "--png", "t.png", "--csv",
                                                     "t.csv", "--trigger", trigger});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    ASSERT_EQ(aligned.exit_code, 0) << aligned.err;
    // Past the header, which holds the time it was written.
    const auto samples = [&dir](const char* name) {
        const std::string csv = file_bytes(dir.filePath(name));
        size_t at = 0;
        for (int line = 0; line < 9 && at != std::string::npos; ++line)
            at = csv.find('\n', at + 1);
        return at == std::string::npos ? std::string() : csv.substr(at);
    };
    EXPECT_FALSE(samples("raw.csv").empty());
    EXPECT_EQ(samples("t.csv"), samples("raw.csv"));
    const QImage picture = QImage(dir.filePath("t.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(picture, QImage(dir.filePath("raw.png")).convertToFormat(QImage::Format_RGB32));
    ScreenRenderer renderer;
    EXPECT_EQ(picture,
              waveform_picture(renderer, s, kStartupSelection, trigger_named(trigger.toStdString()))
                  .convertToFormat(QImage::Format_RGB32));

    // CH1 rises through 0.5 V on the column 40 % across the graticule, and is drawn nowhere
    // left of its first sample; the marks stand at the level's row and over the column.
    const int column = 7 + 200;
    const int level_y = s.Vposch1 + sample_row(0x8000 + 1642);
    const auto ch1_rows = [&picture](int x) {
        std::vector<int> rows;
        // Below the column's mark.
        for (int y = 6; y < picture.height(); ++y)
            if (picture.pixel(x, y) == qRgb(0, 255, 0))
                rows.push_back(y);
        return rows;
    };
    const std::vector<int> at = ch1_rows(column);
    ASSERT_FALSE(at.empty());
    EXPECT_LE(at.front(), level_y + 1);
    EXPECT_GE(at.back(), level_y - 1);
    EXPECT_GT(ch1_rows(column - 3).front(), level_y);
    EXPECT_LT(ch1_rows(column + 3).back(), level_y);
    int first_drawn = 3;
    while (ch1_rows(first_drawn).empty())
        ++first_drawn;
    const auto found = find_trigger(decode_counts(s.Rx_data), *trigger_named(trigger.toStdString()),
                                    s.panel.Ch1_scale);
    ASSERT_TRUE(found);
    EXPECT_EQ(first_drawn, std::max(3, 3 + found->shift));
    EXPECT_EQ(picture.pixel(516, level_y), qRgb(0, 255, 0));
    EXPECT_EQ(picture.pixel(column, 2), qRgb(0, 255, 0));
}

// With --math the CSV and the JSON carry the math trace's measurements too, the same as the text's
// MATH line; without it they hold the channels' alone.
TEST(RenderMeasurements, CarryTheMathTraceInEveryFormat) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put_file(dir.filePath("a.txt"), waveform_file_text(snapshot_at_1v_10ms()));
    const auto measure = [&dir](QStringList more) {
        const Finished r =
            run_orvane(dir.path(), QStringList{"--render", "a.txt", "--measure"} + more);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return QString::fromStdString(r.out).trimmed();
    };
    // "MATH vpp=1.5 ... clipped=no" as key and value.
    std::map<QString, QString> want;
    const QStringList text = measure({"--math", "ch1-ch2"}).split('\n');
    ASSERT_EQ(text.size(), 3);
    ASSERT_TRUE(text[2].startsWith("MATH ")) << text[2].toStdString();
    for (const QString& field : text[2].mid(5).split(' '))
        want["math_" + field.section('=', 0, 0)] = field.section('=', 1);
    ASSERT_EQ(want.size(), 9u);
    EXPECT_NE(want["math_vpp"], "-");

    const QStringList csv = measure({"--math", "ch1-ch2", "--format", "csv"}).split('\n');
    ASSERT_EQ(csv.size(), 2);
    const QStringList keys = csv[0].split(',');
    const QStringList values = csv[1].split(',');
    ASSERT_EQ(keys.size(), values.size());
    EXPECT_EQ(keys.mid(0, 19).join(','), measure({"--format", "csv"}).section('\n', 0, 0));
    for (const auto& [key, value] : want)
        EXPECT_EQ(values.value(static_cast<qsizetype>(keys.indexOf(key))), value)
            << key.toStdString();

    const QJsonObject json =
        QJsonDocument::fromJson(measure({"--math", "ch1-ch2", "--format", "json"}).toUtf8())
            .object();
    EXPECT_EQ(json.size(), keys.size());
    for (const auto& [key, value] : want) {
        const QJsonValue got = json.value(key);
        if (value == "yes" || value == "no")
            EXPECT_EQ(got, QJsonValue(value == "yes")) << key.toStdString();
        else if (value == "-")
            EXPECT_TRUE(got.isNull()) << key.toStdString();
        else
            EXPECT_DOUBLE_EQ(got.toDouble(), value.toDouble()) << key.toStdString();
    }
    EXPECT_FALSE(measure({"--format", "json"}).contains("math"));
}

// --- names that are not UTF-8 ------------------------------------------------------------

// A file at `name`, given as the system's bytes.
void put_bytes_named(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
    ASSERT_TRUE(f.good()) << name;
}
std::string bytes_named(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("<missing>");
}

// Names made on a Latin-1 system reach the file system byte for byte, as inputs, outputs and
// output folders, and are shown with the bytes escaped.
TEST(RenderNames, ThatAreNotUtf8AreUsedAsTheyAreAndShownEscaped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = dir.path().toStdString() + "/";
    WaveformSnapshot s;
    s.options[1] = true;
    s.Rx_data = frame_text([](int k) { return sine(k, 50.9, 16000); },
                           [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; });
    put_bytes_named(at + "mesure\xe9.txt", waveform_file_text(s));
    put_bytes_named(at + "b.txt", waveform_file_text(s));
    put_bytes_named(at + "old\xe9.csv", "old");

    // The bytes go through a shell: QProcess would pass its arguments as UTF-8.
    const auto run = [&](const std::string& arguments) {
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        end_with_this_process(sh);
        sh.start("/bin/sh", {"-c", QString::fromStdString("exec \"$0\" " + arguments),
                             QStringLiteral(ORVANE_PROGRAM_PATH)});
        EXPECT_TRUE(sh.waitForFinished(20000));
        Finished r;
        r.exit_code = sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1;
        r.out = sh.readAllStandardOutput().toStdString();
        r.err = sh.readAllStandardError().toStdString();
        return r;
    };
    const std::string e = "\"$(printf 'mesure\\351.txt')\"";
    Finished r = run("--render " + e + " --measure --png \"$(printf 'pic\\351.png')\" --csv " +
                     "\"$(printf 'old\\351.csv')\"");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("CH1 vpp=", 0), 0u) << r.out;
    EXPECT_EQ(bytes_named(at + "pic\xe9.png").substr(1, 3), "PNG");
    const std::string csv = bytes_named(at + "old\xe9.csv");
    EXPECT_NE(csv.find("# source: waveform file " + at + "mesure\\xe9.txt\r\n"), std::string::npos)
        << csv.substr(0, 200);
    EXPECT_EQ(entries(dir.path()).filter(".part").size(), 0) << "no stand-in left behind";

    r = run("--render " + e + " b.txt --measure --png \"$(printf 'out\\351')\"");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("mesure\\xe9.txt: CH1 vpp=", 0), 0u) << r.out;
    EXPECT_EQ(bytes_named(at + "out\xe9/mesure\xe9.png").substr(1, 3), "PNG");
    EXPECT_EQ(bytes_named(at + "out\xe9/b.png").substr(1, 3), "PNG");

    r = run("--render \"$(printf 'gone\\351.txt')\" --measure");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("orvane: Could not load " + at +
                         "gone\\xe9.txt: No such file or "
                         "directory.\n"),
              std::string::npos)
        << r.err << "|" << at;
}

// --- a batch stopped by a signal ----------------------------------------------------------

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderStopped : public ::testing::TestWithParam<SignalCase> {};

// The report of every file done is out when the signal comes; the file in hand is finished
// (picture and lines), nothing after it is begun, and the status is the shell's 128 + signal.
TEST_P(RenderStopped, KeepsTheReportOfTheFilesItFinished) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WaveformSnapshot s;
    s.options[1] = true;
    s.Rx_data = frame_text([](int k) { return sine(k, 50.9, 16000); },
                           [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; });
    QStringList arguments{"--render", "--png", "out", "--measure"};
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("w%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        put_file(dir.filePath(name), waveform_file_text(s));
        arguments << name;
    }
    QProcess program;
    program.setWorkingDirectory(dir.path());
    end_with_this_process(program);
    program.start(QStringLiteral(ORVANE_PROGRAM_PATH), arguments);
    ASSERT_TRUE(program.waitForStarted(5000));
    // The first file's lines, then the signal.
    QByteArray out;
    while (out.count('\n') < 2 && program.waitForReadyRead(10000))
        out += program.readAllStandardOutput();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), GetParam().signal), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    out += program.readAllStandardOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + GetParam().signal)
        << program.readAllStandardError().toStdString();

    const QList<QByteArray> lines = out.split('\n');
    ASSERT_GE(lines.size(), 3) << out.toStdString();
    EXPECT_TRUE(lines.back().isEmpty()) << "a line cut short: " << lines.back().toStdString();
    const qsizetype done = (lines.size() - 1) / 2;
    EXPECT_EQ((lines.size() - 1) % 2, 0) << out.toStdString();
    EXPECT_LT(done, kFiles) << "the signal came too late to show anything";
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString file =
            QStringLiteral("w%1.txt: CH%2 vpp=").arg(i / 2, 3, 10, QLatin1Char('0')).arg(i % 2 + 1);
        EXPECT_TRUE(lines[i].startsWith(file.toUtf8())) << lines[i].toStdString();
    }
    // Each file reported has its whole picture, and no other was begun.
    const QStringList pictures = entries(dir.filePath("out"));
    EXPECT_EQ(pictures.size(), done) << pictures.join(' ').toStdString();
    for (const QString& name : pictures)
        EXPECT_EQ(QImage(dir.filePath("out/" + name)).size(), QSize(517, 413))
            << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderStopped,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         RowName());

// --- standard output that cannot be written -------------------------------------------------

// A report lost on a full disk must not pass for a whole one: the run says so and ends with 1.
// A run that prints nothing there has lost nothing, and a usage error keeps its own status.
TEST(RenderOutput, ThatCannotBeWrittenIsTold) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put_file(dir.filePath("a.txt"), waveform_file_text(snapshot_at_1v_10ms()));
    struct Row {
        const char* name;
        QStringList arguments;
        int exit_code;
        bool told;
    };
    for (const Row& row : {
             Row{"MeasureAsCsv", {"--render", "a.txt", "--measure", "--format", "csv"}, 1, true},
             Row{"MeasureAsText", {"--render", "a.txt", "--measure"}, 1, true},
             Row{"Help", {"--help"}, 1, true},
             Row{"Version", {"--version"}, 1, true},
             Row{"PictureOnly", {"--render", "a.txt", "--png", "a.png"}, 0, false},
             Row{"UsageError", {"--render", "a.txt"}, 2, false},
         }) {
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        end_with_this_process(program);
        program.start(QStringLiteral(ORVANE_PROGRAM_PATH), row.arguments);
        ASSERT_TRUE(program.waitForFinished(20000)) << row.name;
        const std::string err = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << row.name;
        EXPECT_EQ(program.exitCode(), row.exit_code) << row.name << ": " << err;
        const std::string told = "orvane: Could not write the standard output: No space left on "
                                 "device\n";
        EXPECT_EQ(err.find(told) != std::string::npos, row.told) << row.name << ": " << err;
    }
}

} // namespace
} // namespace orvane::testing
