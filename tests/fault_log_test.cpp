// A frame log that cannot go on: its folder or its file removed under it, the file system made
// read-only or full. The log stops with a message naming the file and the reason, acquisition and
// the history go on, and the file left opens as a log holding every frame added before. (A file
// system cannot be made read-only under a file open for writing.)

#include "core/files/frame_log.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"
#include "support/tmpfs.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

struct LogFault {
    const char* name;
    const char* size; // of a tmpfs of its own, or null
    std::function<void(const QString& folder, Tmpfs* fs)> make_fault; // null: the disk fills
    const char* reason;
};

void PrintTo(const LogFault& c, std::ostream* os) {
    *os << c.name;
}

const LogFault kFaults[] = {
    {"TheFolderRemoved", nullptr,
     [](const QString& folder, Tmpfs*) { ASSERT_TRUE(QDir(folder).removeRecursively()); },
     "the folder is not there any more"},
    {"TheFileRemoved", nullptr,
     [](const QString& folder, Tmpfs*) { ASSERT_TRUE(QFile::remove(folder + "/day.sqlite")); },
     "the file is not there any more"},
    // A few frames' pages, then no room for the journal to grow.
    {"AFullFileSystem", "160k", nullptr, "No space left on device"},
};

class LogFailure : public OrvaneFixture, public ::testing::WithParamInterface<LogFault> {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        kept = window->frame_tools->kept_frames;
        kept->clock = [this] { return now += 1000; };
    }

    void cycle() {
        ++frames;
        // Noise, so that a frame does not pack into a few bytes and the disk fills.
        port->received = frame_text(
            [&](int k) {
                return sine(k, 40 + frames, 16000) + (k * 7919 + frames * 104729) % 1500;
            },
            [&](int k) { return sine(k, 80, 9000 + 100 * frames); });
        window->Timer1_Timer();
        // The log writes on a thread of its own: each frame in the file (or its failure told)
        // before the test looks.
        kept->finish_log_writes();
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

TEST_P(LogFailure, StopsWithTheFileAndTheReasonAndLeavesALogThatOpens) {
    const LogFault& c = GetParam();
    const QString folder = path("logs");
    const QString file = folder + "/day.sqlite";
    std::optional<Tmpfs> fs;
    if (c.size) {
        fs.emplace(folder, c.size);
        if (!fs->mounted())
            GTEST_SKIP() << fs->why_not();
    } else {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    ASSERT_EQ(kept->start_logging(file), "");
    EXPECT_TRUE(kept->log_action->isChecked());

    int logged = 0;
    if (c.make_fault) {
        for (; logged < 2; ++logged)
            cycle();
        ASSERT_TRUE(notices().empty()) << notices().front();
        c.make_fault(folder, fs ? &*fs : nullptr);
        cycle();
    } else {
        while (notices().empty() && logged < 200) {
            cycle();
            logged += notices().empty();
        }
        ASSERT_GE(logged, 2) << "the disk was full before the log began";
    }
    // Told by a notice that waits for no click, and by the menu item for whoever looks later.
    const std::vector<std::string> told = notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Log to file: Logging to " + file.toStdString() + " stopped: " + c.reason +
                           ". Acquisition and the history go on.");
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(kept->logging());
    EXPECT_FALSE(kept->log_action->isChecked());
    EXPECT_EQ(kept->log_action->text().toStdString(),
              std::string("Lo&g to file... (stopped: ") + c.reason + ")");

    // The acquisition and the history go on, and nothing more is tried.
    const std::size_t kept_before = kept->history().history().size();
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    cycle();
    EXPECT_EQ(kept->history().history().size(), kept_before + 1);
    EXPECT_EQ(notices(), told);

    // What is left opens as a log and holds every frame added before the fault, in order.
    if (!QFileInfo::exists(file))
        return;
    std::string why;
    const std::unique_ptr<FrameLogReader> reader = FrameLogReader::open(file, why);
    ASSERT_TRUE(reader) << why;
    ASSERT_TRUE(reader->start(std::nullopt, std::nullopt, true, why)) << why;
    int read = 0;
    while (const std::optional<LogRow> row = reader->next(why)) {
        ++read;
        EXPECT_EQ(row->id, read);
        EXPECT_EQ(row->arrival_ms, 1798141140123 + 1000 * read);
        ASSERT_TRUE(row->snapshot);
        EXPECT_EQ(row->snapshot->Rx_data.size(), 4096u);
    }
    EXPECT_EQ(why, "");
    EXPECT_EQ(read, logged);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFailure, ::testing::ValuesIn(kFaults), RowName());

} // namespace
} // namespace orvane::testing
