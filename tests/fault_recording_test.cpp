// A recording that cannot go on: the folder removed under it, its permission taken away, the
// file system made read-only or full. The recording stops with a message naming the folder and
// the reason, acquisition and the history go on, and every file left in the folder is a whole
// recorded frame: nothing half written, no temporary file.

#include "core/waveform_file.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"
#include "support/tmpfs.h"
#include "support/unprivileged.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("Record to folder: Recording to " + folder.toStdString() +
                                       " stopped: could not write "));
    EXPECT_THAT(messages[0], HasSubstr(std::string(": ") + c.reason +
                                       ". Acquisition and the "
                                       "history go on."));
    EXPECT_FALSE(kept->recording());
    EXPECT_FALSE(kept->record_action->isChecked());

    // The acquisition and the history go on, and nothing more is tried.
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    cycle();
    EXPECT_EQ(kept->history().history().size(), kept_before + 2);
    EXPECT_EQ(messages.size(), 1u);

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

INSTANTIATE_TEST_SUITE_P(Cases, RecordingFailure, ::testing::ValuesIn(kFaults), RowName());

} // namespace
} // namespace orvane::testing
