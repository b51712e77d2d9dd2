// A recording that cannot go on: the folder removed under it, its permission taken away, the
// file system made read-only or full. The recording stops with a notice naming the folder and
// the reason, which waits for no one: acquisition and the history go on. Every file left in the
// folder is a whole recorded frame: nothing half written, no temporary file.

#include "core/files/waveform_file.h"
#include "support/files.h"
#include "support/modal_guard.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/sim_process.h"
#include "support/synthetic_frame.h"
#include "support/tmpfs.h"
#include "support/unprivileged.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

enum class Needs { Anyone, NotRoot, Mount };

struct RecordingFault {
    const char* name;
    Needs needs;
    const char* size; // of a tmpfs of its own, or null
    int whole_before; // frames recorded before the fault
    std::function<void(const QString& folder, Tmpfs* fs)> make_fault; // null: the disk fills
    const char* reason;
};

void PrintTo(const RecordingFault& c, std::ostream* os) {
    *os << c.name;
}

// A frame file takes 4096 characters and about 200 more for the settings: two pages of a tmpfs.
const RecordingFault kFaults[] = {
    {"TheFolderRemoved", Needs::Anyone, nullptr, 2,
     [](const QString& folder, Tmpfs*) { ASSERT_TRUE(QDir(folder).removeRecursively()); },
     "the folder is not there any more"},
    {"TheFolderMadeReadOnly", Needs::NotRoot, nullptr, 1,
     [](const QString& folder, Tmpfs*) {
         ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
     },
     "Permission denied"},
    {"AReadOnlyFileSystem", Needs::Mount, "64k", 2,
     [](const QString&, Tmpfs* fs) { ASSERT_TRUE(fs->make_read_only()); }, "Read-only file system"},
    {"AFullFileSystem", Needs::Mount, "16k", 2, nullptr, "No space left on device"},
};

class RecordingFailure : public OrvaneFixture,
                         public ::testing::WithParamInterface<RecordingFault> {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        kept = window->frame_tools->kept_frames;
        kept->clock = [this] { return now += 1000; };
    }

    void cycle() {
        ++frames;
        port->received = frame_text([&](int k) { return sine(k, 40 + frames, 16000); },
                                    [&](int k) { return sine(k, 80, 9000 + 100 * frames); });
        window->Timer1_Timer();
    }

    // What the windows up at the moment say, title first.
    std::vector<std::string> notices() const {
        std::vector<std::string> told;
        for (const QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                told.push_back((box->windowTitle() + ": " + box->text()).toStdString());
        return told;
    }

    KeptFrames* kept = nullptr;
    int64_t now = 1798141140123;
    int frames = 0;
};

TEST_P(RecordingFailure, StopsWithTheFolderAndTheReasonAndLeavesOnlyWholeFiles) {
    const RecordingFault& c = GetParam();
    if (c.needs == Needs::NotRoot)
        ORVANE_RUN_WITHOUT_ROOT();
    const QString folder = path("rec");
    std::optional<Tmpfs> fs;
    if (c.size) {
        fs.emplace(folder, c.size);
        if (!fs->mounted())
            GTEST_SKIP() << fs->why_not();
    }
    ASSERT_EQ(kept->start_recording(folder), "");

    // What each frame's file must hold, by name.
    std::map<QString, std::string> recorded;
    const auto note_new_file = [&] {
        for (const QString& name : entries(folder))
            if (!recorded.count(name))
                recorded[name] = waveform_file_text(window->waveform_snapshot());
    };
    for (int i = 0; i < c.whole_before; ++i) {
        cycle();
        note_new_file();
    }
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(c.whole_before));
    ASSERT_TRUE(messages.empty()) << messages.front();
    if (c.make_fault)
        c.make_fault(folder, fs ? &*fs : nullptr);

    const std::size_t kept_before = kept->history().history().size();
    cycle();
    const std::vector<std::string> told = notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], HasSubstr("Record to folder: Recording to " + folder.toStdString() +
                                   " stopped: could not write "));
    EXPECT_THAT(told[0], HasSubstr(std::string(": ") + c.reason +
                                   ". Acquisition and the "
                                   "history go on."));
    EXPECT_FALSE(kept->recording());
    EXPECT_FALSE(kept->record_action->isChecked());

    // The acquisition and the history go on, and nothing more is tried.
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    cycle();
    EXPECT_EQ(kept->history().history().size(), kept_before + 2);
    EXPECT_EQ(notices(), told);
    EXPECT_TRUE(messages.empty()) << messages.front();

    // What is left is what was recorded, every file whole.
    if (QFileInfo(folder).isDir()) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList names;
        for (const auto& [name, bytes] : recorded)
            names << name;
        EXPECT_EQ(entries(folder), names);
        for (const auto& [name, bytes] : recorded)
            EXPECT_EQ(file_bytes(folder + "/" + name), bytes) << name.toStdString();
    }
}

// An unattended run records until the disk is full and must not then wait for a click: while
// the failure is being told the cycle asks for frame after frame, and the history keeps them in
// the order they came, also when the frame that failed came from SNG between two ticks.
class RecordingFailureWhileRunning : public RecordingFailure {
  protected:
    enum class From { Tick, SingleSweep };

    long requests() const { return std::count(port->sent.begin(), port->sent.end(), 'S'); }

    // Runs AR on the window's own timer into the faulty folder until the failure has been
    // told for ten more requests (or for 3 s, when the cycle halts).
    void run_into_the_fault(From from) {
        const RecordingFault& c = GetParam();
        const QString folder = path("rec");
        if (c.size) {
            fs.emplace(folder, c.size);
            if (!fs->mounted())
                GTEST_SKIP() << fs->why_not();
        }
        window->show_message = message_box;
        port->answer = frame_text([](int k) { return sine(k, 40, 16000); },
                                  [](int k) { return sine(k, 80, 9000); });
        window->acquisition().timer().setInterval(20);
        ASSERT_TRUE(window->acquisition().timer().Enabled());
        ASSERT_EQ(kept->start_recording(folder), "");
        ASSERT_TRUE(run_events(5000, [&] { return entries(folder).size() >= c.whole_before; }));
        if (c.make_fault)
            c.make_fault(folder, fs ? &*fs : nullptr);

        // Whatever comes up is answered here, after the look at the cycle.
        const ScriptedModal answering;
        long at_failure = -1;
        bool done = false;
        QElapsedTimer since;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal_seen = texts_of(*modal);
            if (at_failure < 0 && !kept->recording()) {
                at_failure = requests();
                since.start();
            }
            if (at_failure < 0 || done || (requests() < at_failure + 10 && !since.hasExpired(3000)))
                return;
            told_for = requests() - at_failure;
            for (const std::string& notice : notices())
                told = notice;
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                box->close();
            done = true;
        });
        watch.start(5);
        if (from == From::SingleSweep)
            window->control<QPushButton>("Single_swp")->click();
        ASSERT_TRUE(run_events(10000, [&] { return done; }));
    }

    void TearDown() override {
        // A folder left read-only would outlast the test's temporary folder.
        QFile::setPermissions(path("rec"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        RecordingFailure::TearDown();
    }

    std::optional<Tmpfs> fs;
    std::string modal_seen; // what a modal window said, if one came up
    long told_for = 0;      // the requests that went out while the failure was told
    std::string told;       // what told it
};

TEST_P(RecordingFailureWhileRunning, IsToldWhileTheCycleGoesOn) {
    const RecordingFault& c = GetParam();
    if (c.needs == Needs::NotRoot)
        ORVANE_RUN_WITHOUT_ROOT();
    run_into_the_fault(From::Tick);
    EXPECT_EQ(modal_seen, "");
    EXPECT_GE(told_for, 10);
    EXPECT_THAT(told, HasSubstr("Record to folder: Recording to " + path("rec").toStdString() +
                                " stopped: could not write "));
    EXPECT_THAT(told, HasSubstr(c.reason));
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    // The menu item says it too, for whoever opens the menu later or listens to it.
    EXPECT_FALSE(kept->record_action->isChecked());
    EXPECT_THAT(kept->record_action->text().toStdString(), HasSubstr(c.reason));
    EXPECT_THAT(kept->record_action->statusTip().toStdString(), HasSubstr(told.substr(18)));
}

TEST_P(RecordingFailureWhileRunning, LeavesTheHistoryInArrivalOrderWhenASweepFails) {
    const RecordingFault& c = GetParam();
    if (c.needs == Needs::NotRoot)
        ORVANE_RUN_WITHOUT_ROOT();
    run_into_the_fault(From::SingleSweep);
    const FrameHistory& history = kept->history().history();
    ASSERT_GT(history.size(), 10u);
    std::vector<int64_t> arrivals;
    for (std::size_t i = history.size(); i-- > 0;)
        arrivals.push_back(history.newest(i).arrival_ms);
    EXPECT_TRUE(std::is_sorted(arrivals.begin(), arrivals.end()))
        << ::testing::PrintToString(arrivals);
    EXPECT_EQ(modal_seen, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingFailure, ::testing::ValuesIn(kFaults), RowName());
INSTANTIATE_TEST_SUITE_P(Cases, RecordingFailureWhileRunning, ::testing::ValuesIn(kFaults),
                         RowName());

// A folder that cannot be recorded into from the start is refused with the system's reason: a
// read-only file system is no missing permission, and a link to nothing says where it leads.
struct StartRefusal {
    const char* name;
    Needs needs;
    const char* folder; // in the test's folder
    std::function<void(const QString& dir, Tmpfs* fs)> make_fault;
    const char* reason; // $DIR: the test's folder
};

void PrintTo(const StartRefusal& c, std::ostream* os) {
    *os << c.name;
}

const StartRefusal kStartRefusals[] = {
    {"AReadOnlyFileSystem", Needs::Mount, "ro",
     [](const QString&, Tmpfs* fs) { ASSERT_TRUE(fs->make_read_only()); }, "Read-only file system"},
    {"AFolderToMakeOnAReadOnlyFileSystem", Needs::Mount, "ro/new",
     [](const QString&, Tmpfs* fs) { ASSERT_TRUE(fs->make_read_only()); },
     "the folder could not be made: Read-only file system"},
    {"AFolderWithoutWritePermission", Needs::NotRoot, "locked",
     [](const QString& dir, Tmpfs*) {
         ASSERT_TRUE(QDir(dir).mkdir("locked"));
         ASSERT_TRUE(QFile::setPermissions(dir + "/locked", QFile::ReadOwner | QFile::ExeOwner));
     },
     "Permission denied"},
    {"ALinkToNothing", Needs::Anyone, "link",
     [](const QString& dir, Tmpfs*) { ASSERT_TRUE(QFile::link(dir + "/gone", dir + "/link")); },
     "it is a link to $DIR/gone, which is not there"},
};

class RecordingRefusedAtStart : public OrvaneFixture,
                                public ::testing::WithParamInterface<StartRefusal> {};

TEST_P(RecordingRefusedAtStart, SaysTheSystemsReason) {
    const StartRefusal& c = GetParam();
    if (c.needs == Needs::NotRoot)
        ORVANE_RUN_WITHOUT_ROOT();
    start();
    std::optional<Tmpfs> fs;
    if (c.needs == Needs::Mount) {
        fs.emplace(path("ro"), "64k");
        if (!fs->mounted())
            GTEST_SKIP() << fs->why_not();
    }
    c.make_fault(dir.path(), fs ? &*fs : nullptr);
    std::string reason = c.reason;
    if (const auto at = reason.find("$DIR"); at != std::string::npos)
        reason.replace(at, 4, dir.path().toStdString());
    KeptFrames& kept = *window->frame_tools->kept_frames;
    EXPECT_EQ(kept.start_recording(path(c.folder)), reason);
    EXPECT_FALSE(kept.recording());
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingRefusedAtStart, ::testing::ValuesIn(kStartRefusals),
                         RowName());

} // namespace
} // namespace orvane::testing
