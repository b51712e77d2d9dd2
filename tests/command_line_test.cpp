// The program's command line, run as a user runs it: with and without a display.

#include "support/files.h"
#include "support/row_name.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// Stands for the test's working folder in an expected text.
const std::string dir_marker = "$DIR";

struct RunCase {
    const char* name;
    QStringList arguments;
    bool display;       // Qt's offscreen platform, else no display at all
    bool sim_on_port_3; // the simulated instrument linked as port 3
    int exit_code;
    std::string out; // standard output starts with this ...
    std::string err; // ... and standard error contains this (or is empty, as it must be)
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts the program in `folder` with Qt's offscreen platform, or with no display at all.
// Whatever window opens ends by itself: at the first live frame, or at a port dialog.
void run_program(QProcess& program, const QString& folder, const QStringList& arguments,
                 bool display, const QString& through = QStringLiteral(ORVANE_PROGRAM_PATH)) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    // As from cron, ssh or CI: no session has set a runtime folder.
    env.remove("XDG_RUNTIME_DIR");
    if (display)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVANE_QUIT_AFTER_LIVE_FRAME", "10");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    end_with_this_process(program);
    program.start(through, arguments);
}

class CommandLineRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(CommandLineRun, PrintsAndEndsWithItsStatus) {
    const RunCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put_file(dir.filePath("orvane.txt"), " 1 \r\n");
    // Port 7 is a device that is not there.
    const QString ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
    QDir().mkpath(ports);
    QFile::remove(ports + "/com7");
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), ports + "/com7"));
    std::unique_ptr<SimProcess> sim;
    if (c.sim_on_port_3) {
        sim = std::make_unique<SimProcess>(3, QStringList{}, dir.filePath("sim.log"));
        ASSERT_TRUE(sim->ready());
    }

    QProcess program;
    run_program(program, dir.path(), c.arguments, c.display);
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running";
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exit_code) << out << err;
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    std::string expected_err = c.err;
    if (const auto at = expected_err.find(dir_marker); at != std::string::npos)
        expected_err.replace(at, dir_marker.size(), dir.path().toStdString());
    if (c.err.empty())
        EXPECT_EQ(err, "") << "a run that goes well says nothing on standard error";
    else
        EXPECT_NE(err.find(expected_err), std::string::npos) << err;
    EXPECT_EQ(file_bytes(dir.filePath("orvane.txt")), " 1 \r\n")
        << "the settings file is left as it was";
    if (sim) {
        EXPECT_EQ(sim->received_text().substr(0, 5), "GgUu5") << "port 3 was the one opened";
    }
}

const std::string kUsage =
    "Usage: orvane [options] [WAVEFORM.txt...]\nThe front panel of a two-channel digital";
const std::string kVersion = "orvane " ORVANE_VERSION "\n";
const std::string kTryHelp = "\nTry 'orvane --help' for more information.\n";
// A waveform file saved right after start-up, without a frame.
const QString kSavedFile = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() +
                           "/fixtures/waveform/startup_no_frame.txt";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRun,
    ::testing::Values(
        RunCase{"HelpWithDisplay", {"--help"}, true, false, 0, kUsage, ""},
        RunCase{"HelpWithoutDisplay", {"--help"}, false, false, 0, kUsage, ""},
        RunCase{"ShortHelpWithoutDisplay", {"-h"}, false, false, 0, kUsage, ""},
        RunCase{"VersionWithDisplay", {"--version"}, true, false, 0, kVersion, ""},
        RunCase{"VersionWithoutDisplay", {"--version"}, false, false, 0, kVersion, ""},
        RunCase{"PortWithDisplay",
                {"--port", "3"},
                true,
                true,
                0,
                "orvane: live frame with both traces drawn",
                ""},
        RunCase{"PortEqualsWithDisplay",
                {"--port=3"},
                true,
                true,
                0,
                "orvane: live frame with both traces drawn",
                ""},
        RunCase{"PortWithoutDisplay",
                {"--port", "3"},
                false,
                false,
                1,
                "",
                "orvane: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY "
                "is set\n"},
        RunCase{"PortMissingDevice",
                {"--port", "7"},
                true,
                false,
                1,
                "",
                "orvane: the port dialog came up: COM7 (" + dir_marker +
                    "/unplugged): No such file or directory"},
        RunCase{"PortOutOfRange",
                {"--port", "256"},
                true,
                false,
                2,
                "",
                "orvane: --port needs a port number from 1 to 255, not '256'" + kTryHelp},
        RunCase{"PortNotANumber",
                {"--port", "COM3"},
                false,
                false,
                2,
                "",
                "orvane: --port needs a port number from 1 to 255, not 'COM3'" + kTryHelp},
        RunCase{"PortWithoutValue",
                {"--port"},
                false,
                false,
                2,
                "",
                "orvane: Missing value after '--port'." + kTryHelp},
        RunCase{"UnknownWithDisplay",
                {"--frobnicate"},
                true,
                false,
                2,
                "",
                "orvane: Unknown option 'frobnicate'." + kTryHelp},
        RunCase{"UnknownWithoutDisplay",
                {"-x"},
                false,
                false,
                2,
                "",
                "orvane: Unknown option 'x'." + kTryHelp},
        RunCase{"AverageOfOneFrame",
                {"--average", "1"},
                false,
                false,
                2,
                "",
                "orvane: --average needs a number of frames from 2 to 256, not '1'" + kTryHelp},
        RunCase{"PersistenceNotANumber",
                {"--persistence", "forever"},
                false,
                false,
                2,
                "",
                "orvane: --persistence needs a number of frames from 1 to 256, or inf, not "
                "'forever'" +
                    kTryHelp},
        RunCase{"MathOfNoKnownTrace",
                {"--math", "ch1*ch2"},
                false,
                false,
                2,
                "",
                "orvane: --math needs one of ch1+ch2, ch1-ch2, ch2-ch1, -ch1 or -ch2, not "
                "'ch1*ch2'" +
                    kTryHelp},
        // A file given loads as Load loads it, acquisition stopped: no live frame follows.
        RunCase{"FileAtStart",
                {"--port", "3", kSavedFile},
                true,
                true,
                1,
                "",
                "orvane: no live frame with both traces within 10000 ms: the acquisition never "
                "ran"},
        RunCase{"RenderWithoutDisplay",
                {"--render", "--measure", kSavedFile},
                false,
                false,
                0,
                "CH1 vpp=0 ",
                ""},
        RunCase{"TwoFilesWithoutRender",
                {"a.txt", "b.txt"},
                false,
                false,
                2,
                "",
                "orvane: the window opens one waveform file, not also 'b.txt' (--render reads "
                "several)" +
                    kTryHelp},
        RunCase{"StopWhenMalformed",
                {"--stop-when", "CH1.vpp>2.5", "--stop-when", "CH3.freq<45"},
                true,
                false,
                2,
                "",
                "orvane: --stop-when 'CH3.freq<45': 'CH3' is not a channel; use CH1 or CH2" +
                    kTryHelp},
        RunCase{"StopWhenInAnotherUnit",
                {"--stop-when=CH1.vpp>45Hz"},
                false,
                false,
                2,
                "",
                "orvane: --stop-when 'CH1.vpp>45Hz': vpp is in V, not in 'Hz'"},
        // What the user typed is shown escaped: raw, it would command the terminal.
        RunCase{"StopWhenWithAnEscapeSequence",
                {"--stop-when", "CH\x1b[31m1.vpp>2"},
                false,
                false,
                2,
                "",
                "orvane: --stop-when 'CH\\x1b[31m1.vpp>2': 'CH\\x1b[31m1' is not a channel; use "
                "CH1 or CH2" +
                    kTryHelp},
        RunCase{"ReferenceNamedWithAnEscapeSequence",
                {"--reference", "gone\x1b[2J.txt"},
                true,
                false,
                1,
                "",
                "orvane: Could not load the reference " + dir_marker +
                    "/gone\\x1b[2J.txt: No such file or directory.\n"},
        RunCase{"HistoryNotANumber",
                {"--history", "lots"},
                false,
                false,
                2,
                "",
                "orvane: --history needs a number of frames from 0 to 100000, not 'lots'" +
                    kTryHelp},
        RunCase{"HistoryNegative",
                {"--history", "-1"},
                false,
                false,
                2,
                "",
                "orvane: --history needs a number of frames from 0 to 100000, not '-1'"},
        RunCase{"ListenPortOutOfRange",
                {"--listen", "65536"},
                false,
                false,
                2,
                "",
                "orvane: --listen needs a TCP port (0 to 65535), after an IP address and ':' for "
                "another than 127.0.0.1, not '65536'" +
                    kTryHelp},
        // Names are not looked up: the address that is opened is the one written.
        RunCase{"ListenOnAName",
                {"--listen=example.org:5025"},
                false,
                false,
                2,
                "",
                "orvane: --listen needs a TCP port (0 to 65535), after an IP address and ':' for "
                "another than 127.0.0.1, not 'example.org:5025'"},
        RunCase{"StreamNeitherPortNorDash",
                {"--stream", "stdout"},
                false,
                false,
                2,
                "",
                "orvane: --stream needs - or a TCP port (0 to 65535), after an IP address and ':' "
                "for another than 127.0.0.1, not 'stdout'" +
                    kTryHelp},
        RunCase{"ListenWithRender",
                {"--render", "--measure", "--listen", "5025", "a.txt"},
                false,
                false,
                2,
                "",
                "orvane: --listen goes with the window, not with --render" + kTryHelp},
        RunCase{"RecordWithRender",
                {"--render", "--measure", "--record", "rec", "a.txt"},
                false,
                false,
                2,
                "",
                "orvane: --record goes with the window, not with --render" + kTryHelp},
        RunCase{"RecordIntoAFile",
                {"--record", "orvane.txt"},
                true,
                false,
                1,
                "",
                "orvane: Could not record to " + dir_marker + "/orvane.txt: it is not a folder"},
        // Headless: no display needed, the window's start-up bytes, the same port messages.
        RunCase{"HeadlessWithoutDisplay",
                {"--headless", "--port", "3", "--frames", "2"},
                false,
                true,
                0,
                "",
                "orvane: 2 frames kept\n"},
        RunCase{"HeadlessPortMissingDevice",
                {"--headless", "--port", "7"},
                false,
                false,
                1,
                "",
                "orvane: Could not open the port: COM7 (" + dir_marker +
                    "/unplugged): No such file or directory\n"},
        RunCase{"HeadlessWithAverage",
                {"--headless", "--average", "4"},
                false,
                false,
                2,
                "",
                "orvane: --average goes with the window, not with --headless" + kTryHelp},
        RunCase{"HeadlessWithMask",
                {"--headless", "--mask", "good.txt"},
                false,
                false,
                2,
                "",
                "orvane: --mask goes with the window, not with --headless" + kTryHelp},
        RunCase{"HeadlessWithListen",
                {"--headless", "--listen", "5025"},
                false,
                false,
                2,
                "",
                "orvane: --listen goes with the window, not with --headless" + kTryHelp},
        RunCase{"HeadlessWithAFile",
                {"--headless", "a.txt"},
                false,
                false,
                2,
                "",
                "orvane: --headless loads no waveform file, not 'a.txt'" + kTryHelp},
        RunCase{"HeadlessWithRender",
                {"--headless", "--render", "--measure", "a.txt"},
                false,
                false,
                2,
                "",
                "orvane: --headless runs the acquisition, --render reads files: give one or the "
                "other" +
                    kTryHelp},
        RunCase{"FramesNone",
                {"--headless", "--frames", "0"},
                false,
                false,
                2,
                "",
                "orvane: --frames needs a number of frames from 1 up, not '0'" + kTryHelp},
        RunCase{"FramesWithRender",
                {"--render", "--measure", "--frames", "3", "a.txt"},
                false,
                false,
                2,
                "",
                "orvane: --frames goes with the window, not with --render" + kTryHelp}),
    RowName());

// --record and --stop-when reach the window: each cycle's frame is in the folder, and the run
// stops at the first whole frame that meets the condition.
TEST(CommandLineKeptFrames, RecordsEachFrameAndStopsAtTheCondition) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimProcess sim(3, QStringList{}, dir.filePath("sim.log"));
    ASSERT_TRUE(sim.ready());
    QProcess program;
    run_program(program, dir.path(),
                {"--port", "3", "--record", "rec", "--stop-when", "CH1.vpp>0.1"}, true);
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList files = entries(dir.filePath("rec"));
    ASSERT_FALSE(files.isEmpty());
    // One file per request that brought something back, the last the whole frame that stopped
    // it. A read made before a reply could come brings nothing and writes nothing: how many
    // there are depends on the machine's speed. The simulator's log may trail the program's end
    // by a moment.
    const auto requests = [&] {
        const std::string text = sim.received_text();
        return std::count(text.begin(), text.end(), 'S');
    };
    run_events(2000, [&] { return requests() >= files.size(); });
    EXPECT_GE(requests(), files.size()) << sim.received_text();
    for (const QString& name : files)
        EXPECT_NE(crlf_lines(file_bytes(dir.filePath("rec/") + name)).at(53), "")
            << name.toStdString();
    const std::vector<std::string> last =
        crlf_lines(file_bytes(dir.filePath("rec/") + files.back()));
    ASSERT_EQ(last.size(), 54u);
    EXPECT_EQ(last[53].size(), 4096u);
}

// A folder named on a Latin-1 system is made and recorded into under its own bytes, not under
// the bytes of a text that stands for them.
TEST(CommandLineKeptFrames, RecordsIntoAFolderByItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimProcess sim(3, QStringList{}, dir.filePath("sim.log"));
    ASSERT_TRUE(sim.ready());
    QProcess program;
    // The bytes go through a shell: QProcess would pass its arguments as UTF-8.
    run_program(
        program, dir.path(),
        {"-c",
         R"sh(exec "$0" --port 3 --record "$(printf 'rec-caf\351')" --stop-when 'CH1.vpp>0.1')sh",
         QStringLiteral(ORVANE_PROGRAM_PATH)},
        true, QStringLiteral("/bin/sh"));
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    std::vector<std::string> made, recorded;
    for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
        made.push_back(e.path().filename().native());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"rec-caf\xe9", "sim.log"}));
    std::error_code none;
    for (const auto& e :
         std::filesystem::directory_iterator(dir.path().toStdString() + "/rec-caf\xe9", none))
        recorded.push_back(e.path().filename().native());
    EXPECT_FALSE(recorded.empty());
    // QTemporaryDir cannot reach a name that is not UTF-8 to remove it.
    std::filesystem::remove_all(dir.path().toStdString() + "/rec-caf\xe9", none);
}

// Qt wraps a long argument name inside its own column ("[WAVEFORM.txt." above "..]").
TEST(CommandLineHelp, NamesEachArgumentWholeBesideItsDescription) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(env);
    end_with_this_process(program);
    program.start(QStringLiteral(ORVANE_PROGRAM_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running";
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QStringList lines = out.split('\n');
    const auto arguments = lines.indexOf(QStringLiteral("Arguments:"));
    ASSERT_GE(arguments, 0) << out.toStdString();
    ASSERT_LT(arguments + 1, lines.size());
    // The entry runs on to the blank line that ends the list.
    QString entry;
    for (auto i = arguments + 1; i < lines.size() && !lines[i].isEmpty(); ++i)
        entry += lines[i] + ' ';
    EXPECT_EQ(entry.simplified(),
              QStringLiteral("files With --render: the waveform files to read. Without it: one "
                             "waveform file for the window to load at start, as Load would."))
        << out.toStdString();
}

} // namespace
} // namespace orvane::testing
