// The acquisition without a window, as a computer at a bench runs it: the real program with no
// display and no Qt platform chosen, on the simulator's pseudo-terminal. It tells the
// instrument what the window tells it, keeps each frame as the window records it, ends by
// itself when asked to (a number of frames, a stop condition, the trigger's single frame) or by
// a signal with its log and recording whole, and waits out an instrument that goes away.

#include "support/files.h"
#include "support/headless_fixture.h"
#include "support/row_name.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

long requests(const std::string& received) {
    return static_cast<long>(std::count(received.begin(), received.end(), 'S'));
}

// Qt Serial Port's lock for a device: its path below /dev with '/' as '_'.
QString lock_file_for(const QString& device) {
    QString name = device;
    name.remove(0, QStringLiteral("/dev/").size());
    name.replace('/', '_');
    return QStringLiteral("/run/lock/LCK..") + name;
}

class PtyHeadless : public HeadlessFixture {};

// The same instrument bytes as the window's start-up, at its pace, and the same files as its
// recording: a bench run and a run at the desk keep a frame alike.
TEST_F(PtyHeadless, KeepsTheFramesAsTheWindowRecordsThem) {
    auto sim = start_sim(1);
    start({"--frames", "3", "--record", "rec", "--log", "log.sqlite"});
    ASSERT_EQ(finish(), 0) << err;
    EXPECT_NE(
        err.find("orvane: acquiring from COM1 (" + sim->pty().toStdString() + ") every 1000 ms\n"),
        std::string::npos)
        << err;
    EXPECT_TRUE(err.ends_with("orvane: 3 frames kept\n")) << err;
    // The third reply is read in the cycle that asks for a fourth; none is asked for after it.
    const std::string sent = received(*sim, 9);
    EXPECT_EQ(sent, "GgUu5SSSS");
    const std::vector<SimProcess::Byte> bytes = sim->received();
    ASSERT_EQ(bytes.size(), 9u);
    for (std::size_t i = 5; i < bytes.size(); ++i) {
        const double gap = bytes[i].seconds - bytes[i - 1].seconds;
        EXPECT_GT(gap, 0.9) << "request " << i - 4;
        EXPECT_LT(gap, 2.0) << "request " << i - 4;
    }
    expect_log_closed_with(3);
    EXPECT_EQ(ask_log("SELECT sum(whole), count(DISTINCT settings) FROM frames;"), "3|1\n");
    const QStringList headless = entries(dir.filePath("rec"));
    ASSERT_EQ(headless.size(), 3);

    // The window on a fresh instrument: its first three recorded frames, byte for byte.
    sim.reset();
    sim = start_sim(1);
    make_window();
    ASSERT_EQ(window->frame_tools->kept_frames->start_recording(dir.filePath("rec-window")), "");
    ASSERT_TRUE(window->Form_Load());
    ASSERT_TRUE(run_events(8000, [&] { return entries(dir.filePath("rec-window")).size() >= 3; }));
    window->control<QRadioButton>("One_shoot")->click();
    EXPECT_EQ(sim->received_text().substr(0, 8), sent.substr(0, 8));
    const QStringList windowed = entries(dir.filePath("rec-window"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(file_bytes(dir.filePath("rec/" + headless[i])),
                  file_bytes(dir.filePath("rec-window/" + windowed[i])))
            << i;
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessSignal : public PtyHeadless, public ::testing::WithParamInterface<SignalCase> {};

// Ended from outside (kill, Ctrl+C, the end of a session): the run ends with status 0, every
// frame it kept is in the log and in the folder, the log is closed and the port's lock is gone.
TEST_P(HeadlessSignal, EndsWithTheLogAndRecordingWhole) {
    auto sim = start_sim(1);
    start({"--record", "rec", "--log", "log.sqlite"});
    ASSERT_TRUE(run_events(10000, [&] { return entries(dir.filePath("rec")).size() >= 2; }));
    const QString lock = lock_file_for(sim->pty());
    const bool locked = QFileInfo::exists(lock);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), GetParam().signal), 0);
    ASSERT_EQ(finish(10000), 0) << err;
    const QStringList files = entries(dir.filePath("rec"));
    EXPECT_TRUE(err.ends_with("orvane: ended by a signal; " + std::to_string(files.size()) +
                              " frames kept\n"))
        << err;
    for (const QString& name : files) {
        EXPECT_TRUE(name.endsWith(".txt")) << "left unfinished: " << name.toStdString();
        EXPECT_EQ(crlf_lines(file_bytes(dir.filePath("rec/" + name))).size(), 54u)
            << name.toStdString();
    }
    expect_log_closed_with(files.size());
    if (locked) {
        EXPECT_FALSE(QFileInfo::exists(lock)) << "the port was left locked";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignal,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         RowName());

struct EndCase {
    const char* name;
    QStringList arguments;
    long kept;        // frames in the log at the end
    std::string said; // the last line on stderr starts with this
    int signal_after; // ms; 0: the run ends by itself
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessEnd : public PtyHeadless, public ::testing::WithParamInterface<EndCase> {};

// What ends a run, and what it keeps on the way there; the trigger chooses the frames kept.
TEST_P(HeadlessEnd, KeepsWhatItIsAskedToAndEndsWhereItShould) {
    const EndCase& c = GetParam();
    auto sim = start_sim(1);
    start(QStringList{"--log", "log.sqlite"} + c.arguments);
    if (c.signal_after > 0) {
        ASSERT_FALSE(
            run_events(c.signal_after, [&] { return program.state() == QProcess::NotRunning; }))
            << "ended by itself: " << program.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    }
    ASSERT_EQ(finish(), 0) << err;
    const std::string last = err.substr(err.rfind("orvane: ", err.size() - 2));
    EXPECT_EQ(last.substr(0, c.said.size()), c.said) << err;
    EXPECT_TRUE(
        last.ends_with(std::to_string(c.kept) + (c.kept == 1 ? " frame kept\n" : " frames kept\n")))
        << err;
    expect_log_closed_with(c.kept);
    // A reply is read in the cycle after its request: at least one request a frame kept.
    EXPECT_GT(requests(received(*sim, static_cast<std::size_t>(5 + c.kept + 1))), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeadlessEnd,
    ::testing::Values(
        // The first condition never holds, the second at once.
        EndCase{"StopCondition",
                {"--stop-when", "CH2.freq<0.001", "--stop-when", "CH1.vpp>0.1"},
                1,
                "orvane: Stopped by CH1.vpp>0.1 at 20",
                0},
        EndCase{"TriggerSingle",
                {"--trigger", "ch1,rising,0.5,single"},
                1,
                "orvane: the trigger's single frame came at 20",
                0},
        EndCase{"TriggerNormalAndFrames",
                {"--trigger", "ch1,rising,0.5,normal", "--frames", "2"},
                2,
                "orvane: 2 frames kept",
                0},
        // CH1's sine reaches 2 V: no edge at 3.5 V, and nothing kept while the frames come.
        EndCase{"TriggerNormalWithoutAnEdge",
                {"--trigger", "ch1,rising,3.5,normal"},
                0,
                "orvane: ended by a signal",
                3500}),
    RowName());

// The instrument goes away in the middle of a frame and comes back: the run says so, looks for
// it every second, tells it the settings again, and goes on to the frames it was asked for.
TEST_F(PtyHeadless, WaitsOutAnInstrumentThatGoesAwayAndComesBack) {
    auto sim = start_sim(1);
    start({"--frames", "4", "--record", "rec", "--log", "log.sqlite"});
    ASSERT_TRUE(run_events(10000, [&] { return entries(dir.filePath("rec")).size() >= 2; }));
    // A frame takes 356 ms on the line: 150 ms after a request it is less than half sent.
    const long asked = requests(sim->received_text());
    ASSERT_TRUE(run_events(3000, [&] { return requests(sim->received_text()) > asked; }));
    run_events(150);
    ASSERT_EQ(::kill(static_cast<pid_t>(sim->pid()), SIGUSR1), 0);
    EXPECT_TRUE(said(": the device went away; looking for it again every second\n")) << err;
    EXPECT_EQ(program.state(), QProcess::Running);
    sim = start_sim(1);
    EXPECT_TRUE(said("): back; acquisition goes on\n")) << err;
    ASSERT_EQ(finish(), 0) << err;
    EXPECT_TRUE(err.ends_with("orvane: 4 frames kept\n")) << err;
    expect_log_closed_with(4);
    EXPECT_EQ(entries(dir.filePath("rec")).size(), 4);
    EXPECT_EQ(received(*sim, 6).substr(0, 6), "GgUu5S");
}

// --stream - as a program on the other end of a pipe reads it: one JSON line a frame kept.
TEST_F(PtyHeadless, StreamsEachFrameKeptAsALine) {
    auto sim = start_sim(1);
    start({"--frames", "3", "--stream", "-"});
    ASSERT_EQ(finish(), 0) << err;
    const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
    ASSERT_EQ(lines.size(), 4) << "three lines, each ended";
    EXPECT_TRUE(lines.back().isEmpty());
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(o.value("frame").toInt(), i + 1) << lines[i].toStdString();
        EXPECT_EQ(o.value("ch1").toArray().size(), 509);
        EXPECT_GT(o.value("ch1_vpp").toDouble(), 3.5) << "the simulator's sine, 4 V peak to peak";
    }
}

// A device that answers nothing (the instrument off, another device on the port): said once,
// and the run waits on for frames rather than ending.
TEST_F(PtyHeadless, SaysSoWhenTheInstrumentAnswersNothing) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
    QDir().mkpath(ports);
    QFile::remove(ports + "/com1");
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(::ptsname(master)), ports + "/com1"));
    start({"--log", "log.sqlite"});
    EXPECT_TRUE(said("): no reply to the last 5 requests; is the instrument on, and set to 115200 "
                     "bit/s?\n",
                     15000))
        << err;
    EXPECT_EQ(program.state(), QProcess::Running);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(10000), 0) << err;
    EXPECT_TRUE(err.ends_with("orvane: ended by a signal; 0 frames kept\n")) << err;
    ::close(master);
    QFile::remove(ports + "/com1");
}

// With the window, --frames stops the acquisition as SS does and leaves the window up.
TEST_F(PtyHeadless, FramesInTheWindowStopsTheAcquisitionThere) {
    auto sim = start_sim(1);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    end_with_this_process(program);
    program.start(QStringLiteral(ORVANE_PROGRAM_PATH), {"--frames", "2", "--record", "rec"});
    ASSERT_TRUE(run_events(10000, [&] { return entries(dir.filePath("rec")).size() >= 2; }));
    // Three intervals later: no other frame, no other request, and the window still there.
    run_events(3000);
    EXPECT_EQ(entries(dir.filePath("rec")).size(), 2);
    EXPECT_EQ(requests(sim->received_text()), 3) << sim->received_text();
    ASSERT_EQ(program.state(), QProcess::Running);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(10000), 0) << err;
}

} // namespace
} // namespace orvane::testing
