// Saving the shown frame to a waveform file and loading it back for replay.

#include "core/files/waveform_lines.h"
#include "core/frame/frame_decode.h"
#include "core/panel/front_panel.h"
#include "platform/text_file.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <random>
#include <set>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

QString fixture(const char* name) {
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/fixtures/waveform/" + name;
}

std::string join_lines(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string out;
    for (const std::string& l : lines)
        out += l + end;
    return out;
}

// A ramp on CH1 and a flat line on CH2, far enough apart to tell by colour at any sample.
uint16_t ramp(int k) {
    return static_cast<uint16_t>(0x3333 + 20 * k);
}
uint16_t flat(int) {
    return 0x6666;
}

// Names of the front-panel options now selected.
std::set<std::string> selected(const Orvane& w) {
    std::set<std::string> names;
    for (QRadioButton* o : w.waveform_options())
        if (o->isChecked())
            names.insert(o->objectName().toStdString());
    return names;
}

// The window's state as a file would record it, read independently of the saving code.
WaveformSnapshot state_of(const Orvane& w) {
    WaveformSnapshot s;
    s.panel = w.panel();
    s.panel.Tbase_interval = 0; // not recorded
    s.Vposch1 = static_cast<int16_t>(w.control<QScrollBar>("Vposch1")->value());
    s.Vposch2 = static_cast<int16_t>(w.control<QScrollBar>("Vposch2")->value());
    const auto options = w.waveform_options();
    for (std::size_t i = 0; i < options.size(); ++i)
        s.options[i] = options[i]->isChecked();
    s.VScroll1 = static_cast<int16_t>(w.control<QScrollBar>("VScroll1")->value());
    s.VScroll2 = static_cast<int16_t>(w.control<QScrollBar>("VScroll2")->value());
    s.HScroll1 = static_cast<int16_t>(w.control<QScrollBar>("HScroll1")->value());
    s.HScroll2 = static_cast<int16_t>(w.control<QScrollBar>("HScroll2")->value());
    s.Info_on = w.Info_on == kTrue;
    s.Rx_data = w.Rx_data();
    return s;
}

// ---------------------------------------------------------------------------------------------
// The window.

class WaveformFile : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
    }

    // The dialog returns `chosen`, or is cancelled when there is nothing.
    void dialog_returns(std::optional<QString> chosen) {
        window->CommonDialog1.chooser = [this, chosen](QWidget*, const QString& filter,
                                                       const QString&) {
            filters.push_back(filter.toStdString());
            return chosen;
        };
    }
    void save(const QString& target) {
        dialog_returns(target);
        window->Save_data_Click();
    }
    void load(const QString& source) {
        dialog_returns(source);
        window->Load_data_Click();
    }
    // One acquisition cycle that receives `text`; its frame request is forgotten.
    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
        port->sent.clear();
    }
    // Each as a click would select it, in the order given.
    void select_in_order(std::initializer_list<const char*> names) {
        for (const char* name : names)
            Orvane::select(option(name));
    }
    QRgb pixel(int x, int y) { return window->screen.image().pixel(x, y); }
    QStringList entries() const { return orvane::testing::entries(dir.path()); }

    std::vector<std::string> filters;
};

TEST_F(WaveformFile, SavedRightAfterStartUpHoldsTheDefaultsLineByLine) {
    save(path("empty.txt"));
    EXPECT_EQ(read_file("empty.txt"), file_bytes(fixture("startup_no_frame.txt")));

    const std::string frame = frame_of(ramp, flat);
    cycle(frame);
    save(path("wave.txt"));
    std::vector<std::string> lines = crlf_lines(read_file("wave.txt"));
    ASSERT_EQ(lines.size(), kWaveformLineCount);
    EXPECT_EQ(lines[53], frame);
    lines[53].clear();
    EXPECT_EQ(join_lines(lines), file_bytes(fixture("startup_no_frame.txt")));

    EXPECT_EQ(window->windowTitle(), path("wave.txt"));
    EXPECT_TRUE(window->acquisition().timer().Enabled()) << "saving goes on acquiring";
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_EQ(window->Rx_data(), frame);
    EXPECT_EQ(port->sent, "");
    EXPECT_TRUE(messages.empty());
    // Text files first, then everything; on Linux "*.*" would hide names without a point.
    EXPECT_THAT(filters, ::testing::Each(std::string("ASCII TEXT(*.TXT) (*.txt);;"
                                                     "\xeb\xaa\xa8\xeb\x93\xa0\xed\x8c\x8c\xec"
                                                     "\x9d\xbc(*.*) (*)")));
}

TEST_F(WaveformFile, SavesAreRepeatableAndReplaceAnyOldFileWhole) {
    cycle(frame_of(ramp, flat));
    // A name without extension is used as typed; an old, longer file leaves nothing behind.
    put_file(path("wave1"), std::string(100000, 'x'));
    save(path("wave1"));
    save(path("again"));
    EXPECT_EQ(read_file("wave1"), read_file("again"));
    EXPECT_EQ(crlf_lines(read_file("wave1")).size(), kWaveformLineCount);
    EXPECT_EQ(entries(), QStringList({"again", "orvane.txt", "wave1"}));

    // Readouts hidden: line 53 follows.
    window->screen_Click();
    save(path("wave1"));
    EXPECT_EQ(crlf_lines(read_file("wave1"))[52], "False");
}

TEST_F(WaveformFile, CancelOrAnEmptyNameChangesNothing) {
    save(path("earlier.txt"));
    const std::string before = read_file("earlier.txt");
    for (const std::optional<QString>& chosen :
         {std::optional<QString>(), std::optional(QString())}) {
        SCOPED_TRACE(chosen ? "empty name" : "cancelled");
        dialog_returns(chosen);
        window->Save_data_Click();
        window->Load_data_Click();
        EXPECT_EQ(window->windowTitle(), path("earlier.txt"));
        EXPECT_TRUE(window->acquisition().timer().Enabled());
        EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
        EXPECT_EQ(port->sent, "");
        EXPECT_EQ(entries(), QStringList({"earlier.txt", "orvane.txt"}));
        EXPECT_EQ(read_file("earlier.txt"), before);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(WaveformFile, SaveThenLoadRestoresEverythingAndReplaysTheFrame) {
    select_in_order({"Ch1_5000mv", "Ch2_0025mv", "Ch1_ac", "Ch2_gnd", "Time_0200ms"});
    window->control<QScrollBar>("Vposch1")->setValue(150);
    window->control<QScrollBar>("Vposch2")->setValue(120);
    window->control<QScrollBar>("VScroll1")->setValue(100);
    window->control<QScrollBar>("VScroll2")->setValue(300);
    window->control<QScrollBar>("HScroll1")->setValue(50);
    window->control<QScrollBar>("HScroll2")->setValue(450);
    window->Info_on = kFalse;
    const std::string frame = frame_of(ramp, flat);
    cycle(frame);
    const WaveformSnapshot saved = state_of(*window);
    save(path("wave.txt"));

    // Everything somewhere else, and a screen that shows no CH1 trace.
    select_in_order({"Ch1_1000mv", "Ch2_1000mv", "Ch1_dc", "Ch2_dc", "Time_0010ms", "Mode_CH2"});
    for (QScrollBar* bar :
         {window->control<QScrollBar>("Vposch1"), window->control<QScrollBar>("Vposch2"),
          window->control<QScrollBar>("VScroll1"), window->control<QScrollBar>("VScroll2"),
          window->control<QScrollBar>("HScroll1"), window->control<QScrollBar>("HScroll2")})
        bar->setValue(bar->minimum() + 7);
    window->Info_on = kTrue;
    cycle("");
    window->setWindowTitle("elsewhere");
    port->sent.clear();
    const int xs[] = {10, 250, 480};
    for (int x : xs)
        ASSERT_NE(pixel(x, 150 + sample_row(ramp(x))), qRgb(0, 255, 0));

    load(path("wave.txt"));
    EXPECT_TRUE(state_of(*window) == saved);
    EXPECT_EQ(port->sent, "IbVw9") << "only the handlers of the options that changed ran";
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->acquisition().timer().Interval(), 2500);
    EXPECT_EQ(window->windowTitle(), path("wave.txt"));
    EXPECT_TRUE(messages.empty());
    // Readouts off: the screen holds the graticule and the traces of ALT, at the saved places.
    EXPECT_TRUE(window->screen.printed().empty());
    for (int x : xs) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel(x, 150 + sample_row(ramp(x))), qRgb(0, 255, 0));
        EXPECT_EQ(pixel(x, 120 + sample_row(flat(x))), qRgb(255, 0, 0));
    }

    // And a save of what was loaded gives the same file.
    save(path("again.txt"));
    EXPECT_EQ(read_file("again.txt"), read_file("wave.txt"));
}

// What `orvane FILE` does at start: Load's work without its dialog, refusals included.
TEST_F(WaveformFile, LoadingAFileByNameDoesWhatLoadDoesWithoutTheDialog) {
    select_in_order({"Ch1_5000mv", "Ch2_gnd", "Time_0200ms"});
    cycle(frame_of(ramp, flat));
    save(path("wave.txt"));
    const auto elsewhere = [&] {
        select_in_order({"Ch1_1000mv", "Ch2_dc", "Time_0010ms"});
        Orvane::select(window->control<QRadioButton>("Auto_run"));
        port->sent.clear();
    };
    elsewhere();
    load(path("wave.txt"));
    const WaveformSnapshot by_dialog = state_of(*window);
    const std::string sent_by_dialog = port->sent;
    elsewhere();
    filters.clear();
    window->load_waveform_file(path("wave.txt"));
    EXPECT_TRUE(filters.empty()) << "no dialog";
    EXPECT_TRUE(state_of(*window) == by_dialog);
    EXPECT_EQ(port->sent, sent_by_dialog);
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->windowTitle(), path("wave.txt"));
    EXPECT_TRUE(messages.empty());

    elsewhere();
    window->load_waveform_file(path("missing.txt"));
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("Could not load " + path("missing.txt").toStdString()));
}

TEST_F(WaveformFile, AHandEditedFileWithLinuxOrOldMacLineEndsLoads) {
    const std::string lf = file_bytes(fixture("hand_edited_lf.txt"));
    std::string cr = lf;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    for (const std::string& bytes : {lf, cr}) {
        SCOPED_TRACE(bytes == lf ? "LF" : "CR");
        load(fixture("startup_no_frame.txt"));
        port->sent.clear();
        put_file(path("edited.txt"), bytes);
        load(path("edited.txt"));
        EXPECT_EQ(port->sent, "IbVw9");
        EXPECT_EQ(selected(*window), std::set<std::string>({"Mode_CH2", "Ch1_5000mv", "Ch2_0025mv",
                                                            "Ch1_ac", "Ch2_gnd", "Time_0200ms"}));
        EXPECT_EQ(window->control<QScrollBar>("Vposch1")->value(),
                  300); // "  300.5": a half goes to the even 300
        EXPECT_EQ(window->control<QScrollBar>("Vposch2")->value(), 150);
        EXPECT_EQ(window->control<QScrollBar>("VScroll1")->value(), 100);
        EXPECT_EQ(window->control<QScrollBar>("VScroll2")->value(), 302); // " 301.5 "
        EXPECT_EQ(window->control<QScrollBar>("HScroll1")->value(), 42);
        EXPECT_EQ(window->control<QScrollBar>("HScroll2")->value(), 450);
        EXPECT_EQ(window->panel().Ch2_vdiv_str, "25 mV");
        EXPECT_EQ(window->panel().Ch2_scale, 0.0005f);
        EXPECT_EQ(window->panel().Tbase_scale, 0.004f);
        EXPECT_EQ(window->Info_on, kFalse);
        EXPECT_EQ(window->Rx_data().size(), 128u);
        EXPECT_TRUE(messages.empty());
    }
}

struct LoadCase {
    const char* name;
    std::vector<const char*> before;        // options selected after start-up, before the load
    std::map<int, std::string> lines;       // changes to a file saved right after start-up
    std::string sent;                       // what the instrument receives during the load
    std::set<std::string> selected;         // the options selected after it
    std::map<std::string, std::string> cmd; // command variables after it, where they matter
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class WaveformLoadCommands : public WaveformFile, public ::testing::WithParamInterface<LoadCase> {};

const std::set<std::string> kStartUp{"Mode_ALT", "Ch1_1000mv", "Ch2_1000mv",
                                     "Ch1_dc",   "Ch2_dc",     "Time_0010ms"};

TEST_P(WaveformLoadCommands, RunsTheHandlersOfWhatBecomesSelectedInFileOrder) {
    const LoadCase& c = GetParam();
    std::vector<std::string> lines = crlf_lines(file_bytes(fixture("startup_no_frame.txt")));
    for (const auto& [n, text] : c.lines)
        lines.at(static_cast<std::size_t>(n - 1)) = text;
    put_file(path("case.txt"), join_lines(lines));
    for (const char* name : c.before)
        Orvane::select(option(name));
    port->sent.clear();

    load(path("case.txt"));
    EXPECT_EQ(port->sent, c.sent);
    EXPECT_EQ(selected(*window), c.selected);
    const std::map<std::string, std::string> cmd{{"Tbase_cmd", window->panel().Tbase_cmd},
                                                 {"Ch1_vdiv_cmd", window->panel().Ch1_vdiv_cmd},
                                                 {"Ch2_vdiv_cmd", window->panel().Ch2_vdiv_cmd},
                                                 {"Ch1_inmode_cmd", window->panel().Ch1_inmode_cmd},
                                                 {"Ch2_inmode_cmd", window->panel().Ch2_inmode_cmd},
                                                 {"Disp_cmd", window->panel().Disp_cmd}};
    for (const auto& [name, value] : c.cmd)
        EXPECT_EQ(cmd.at(name), value) << name;
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformLoadCommands,
    ::testing::Values(
        LoadCase{"SameSelectionsSendNothingAndKeepTheCommandLines",
                 {},
                 {{1, "7"}, {2, "H"}, {3, "h"}, {4, "W"}, {5, "w"}, {6, "<"}},
                 "",
                 kStartUp,
                 {{"Tbase_cmd", "7"},
                  {"Ch1_vdiv_cmd", "H"},
                  {"Ch2_vdiv_cmd", "h"},
                  {"Ch1_inmode_cmd", "W"},
                  {"Ch2_inmode_cmd", "w"},
                  {"Disp_cmd", "<"}}},
        LoadCase{"TwoTrueLinesInAGroupRunBothAndTheLaterStays",
                 {},
                 {{12, "True"}, {14, "True"}, {17, "False"}},
                 "BD",
                 {"Mode_ALT", "Ch1_0100mv", "Ch2_1000mv", "Ch1_dc", "Ch2_dc", "Time_0010ms"},
                 {{"Ch1_vdiv_cmd", "D"}}},
        LoadCase{"AnAllFalseGroupEndsWithNothingSelected",
                 {},
                 {{28, "False"}, {1, "x"}, {4, "y"}},
                 "",
                 {"Mode_ALT", "Ch1_1000mv", "Ch2_1000mv", "Ch2_dc", "Time_0010ms"},
                 {{"Ch1_inmode_cmd", "y"}, {"Tbase_cmd", "x"}}},
        LoadCase{"OnlyExactlyTrueSelects",
                 {},
                 {{17, "true"}, {25, " True"}, {38, "True "}},
                 "",
                 {"Mode_ALT", "Ch1_dc", "Ch2_dc"},
                 {}},
        LoadCase{"AltMeetingTheFastTimeBaseGivesWayToCh1",
                 {},
                 {{34, "True"}, {38, "False"}},
                 "00",
                 {"Mode_CH1", "Ch1_1000mv", "Ch2_1000mv", "Ch1_dc", "Ch2_dc", "Time_0500us"},
                 {{"Tbase_cmd", "0"}, {"Disp_cmd", "<"}}},
        LoadCase{"AltActsOnTheTimeBaseShownBeforeTheLoad",
                 {"Time_0500us"},
                 {},
                 "225",
                 kStartUp,
                 {{"Tbase_cmd", "5"}, {"Disp_cmd", "<"}}},
        LoadCase{"EveryGroupChanged",
                 {},
                 {{10, "False"},
                  {11, "True"},
                  {17, "False"},
                  {19, "True"},
                  {25, "False"},
                  {20, "True"},
                  {28, "False"},
                  {30, "True"},
                  {31, "False"},
                  {32, "True"},
                  {38, "False"},
                  {42, "True"}},
                 "IbVw9",
                 {"Mode_CH2", "Ch1_5000mv", "Ch2_0025mv", "Ch1_ac", "Ch2_gnd", "Time_0200ms"},
                 {{"Disp_cmd", ">"}, {"Tbase_cmd", "9"}}}),
    RowName());

TEST_F(WaveformFile, LabelsScalesAndPositionsComeFromTheFile) {
    std::vector<std::string> lines = crlf_lines(file_bytes(fixture("startup_no_frame.txt")));
    lines[11] = "True"; // Ch1_0025mv, whose handler stores "25 mV" ...
    lines[16] = "False";
    lines[42] = "  7 V"; // ... replaced by the file's label, whatever it says
    lines[43] = " 1.5E+02 ";
    struct Position {
        int line;
        const char* text;
        const char* bar;
        int value;
    };
    const Position positions[] = {
        {7, "50", "Vposch1", 100},    {8, " 9999 ", "Vposch2", 500},  {49, "-1E9", "VScroll1", 0},
        {50, "1E9", "VScroll2", 400}, {51, " 500 ", "HScroll1", 499}, {52, "500", "HScroll2", 500},
    };
    for (const Position& p : positions)
        lines[static_cast<std::size_t>(p.line - 1)] = p.text;
    put_file(path("case.txt"), join_lines(lines));

    load(path("case.txt"));
    EXPECT_TRUE(option("Ch1_0025mv")->isChecked());
    EXPECT_EQ(window->panel().Ch1_vdiv_str, "  7 V");
    EXPECT_EQ(window->panel().Ch1_scale, 150.0f);
    EXPECT_EQ(window->panel().Ch1_vdiv_cmd, "B");
    for (const Position& p : positions)
        EXPECT_EQ(window->control<QScrollBar>(p.bar)->value(), p.value) << "line " << p.line;
}

TEST_F(WaveformFile, AFrameWithACarriageReturnAndLinesAfterTheFiftyFourthAreCutOff) {
    cycle("33336666\r00000000");
    save(path("split.txt"));
    EXPECT_EQ(crlf_lines(read_file("split.txt")).size(), kWaveformLineCount);
    std::string bytes = read_file("split.txt");
    bytes += "more\r\ntrailing\r\nlines\r\n";
    put_file(path("split.txt"), bytes);
    cycle("");

    load(path("split.txt"));
    EXPECT_EQ(window->Rx_data(), "33336666");
    EXPECT_TRUE(messages.empty());
}

struct BrokenCase {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* reason;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class WaveformLoadFailure : public WaveformFile,
                            public ::testing::WithParamInterface<BrokenCase> {};

std::function<void(const QString&)> first_lines(std::size_t n) {
    return [n](const QString& path) {
        std::vector<std::string> lines = crlf_lines(file_bytes(fixture("startup_no_frame.txt")));
        lines.resize(n);
        for (std::string& l : lines)
            if (l == "True")
                l = "False"; // were anything applied, the selections would show it
        put_file(path, join_lines(lines));
    };
}

// Nothing of the file applies: the settings, the instrument and the screen stay as they were,
// the title too; acquisition is stopped, in one-shot, and a message says why.
TEST_P(WaveformLoadFailure, AppliesNothingStopsAndSaysWhy) {
    const BrokenCase& c = GetParam();
    const QString target = path("broken.txt");
    c.make(target);
    cycle(frame_of(ramp, flat));
    const WaveformSnapshot before = state_of(*window);
    const QImage screen = window->screen.image().copy();

    load(target);
    EXPECT_TRUE(state_of(*window) == before);
    EXPECT_EQ(port->sent, "");
    EXPECT_EQ(window->screen.image(), screen);
    EXPECT_EQ(window->windowTitle().toStdString(), long_title());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->control<QRadioButton>("Auto_run")->isChecked());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(target.toStdString()));
    EXPECT_THAT(messages[0], HasSubstr(c.reason));

    // One click on AR acquires again.
    Orvane::select(window->control<QRadioButton>("Auto_run"));
    EXPECT_TRUE(window->acquisition().timer().Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformLoadFailure,
    ::testing::Values(
        BrokenCase{"Missing", [](const QString&) {}, "No such file"},
        BrokenCase{"AFolder", [](const QString& p) { QDir().mkpath(p); }, "directory"},
        BrokenCase{"AFifoThatWouldWaitForAWriter",
                   [](const QString& p) { ::mkfifo(p.toLocal8Bit().constData(), 0600); },
                   "regular file"},
        BrokenCase{"Empty", first_lines(0), "after line 0"},
        BrokenCase{"ThirtyLines", first_lines(30), "after line 30"},
        BrokenCase{"OneLineShort", first_lines(53), "after line 53"},
        BrokenCase{"HundredMegabytesWithoutALineEnd",
                   [](const QString& p) { put_file(p, std::string(100u << 20, '5')); },
                   "larger than a waveform file can be"}),
    RowName());

TEST_F(WaveformFile, HostileFilesLoadWithoutACrash) {
    // Random bytes, line ends among them.
    std::mt19937 random(4);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() % 256);
    put_file(path("noise.bin"), noise);
    load(path("noise.bin"));
    EXPECT_EQ(window->windowTitle(), path("noise.bin")) << "it has more than 54 lines";
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());

    // A frame of a million characters comes back whole, and saves again unchanged.
    std::vector<std::string> lines = crlf_lines(file_bytes(fixture("startup_no_frame.txt")));
    lines[53] = std::string(1'000'000, 'A');
    put_file(path("long.txt"), join_lines(lines));
    load(path("long.txt"));
    EXPECT_EQ(window->Rx_data().size(), 1'000'000u);
    save(path("long_again.txt"));
    EXPECT_EQ(read_file("long_again.txt"), read_file("long.txt"));

    // Two mebibytes on the last line: only the first is kept. (A file larger than 54 lines
    // of a mebibyte each is refused whole.)
    lines[53] = std::string(2u << 20, '7');
    put_file(path("huge.txt"), join_lines(lines));
    lines[53].clear();
    load(path("huge.txt"));
    EXPECT_EQ(window->Rx_data(), std::string(1u << 20, '7'));
    EXPECT_EQ(window->windowTitle(), path("huge.txt"));
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace orvane::testing
