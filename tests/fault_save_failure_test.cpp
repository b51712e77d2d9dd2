// Saving the shown frame where it cannot be written: a folder as the name, a folder that is not
// there, a folder without write permission, a read-only file system, a full one, and a file
// larger than the room left. The earlier file must survive byte for byte with nothing left
// beside it, the user must be told the path and the reason, acquisition must go on, and once
// the cause is gone the same save must work. Every row runs twice: on the fake port, and on the
// real port against the simulator.

#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/pty_window_fixture.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"
#include "support/tmpfs.h"
#include "support/unprivileged.h"
#include "window/orvane_form.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

// What a row's steps work on.
struct Place {
    QString root;   // the test's working folder
    QString target; // the name chosen in the save dialog
    QString folder; // the folder whose listing the failed save must not change
    std::optional<Tmpfs> fs;
    std::function<void(const QString&)> save;
    std::vector<std::string>* messages = nullptr;
};

enum class Needs {
    Anyone,
    NotRoot, // root passes every permission check: under root the row runs again as nobody
    Mount,   // a tmpfs of its own: root only, skipped elsewhere
};
enum class Earlier {
    Nothing,
    Saved,   // a save through the window that works, before the fault is made
    Written, // bytes that are not a waveform file
};

struct SaveFaultCase {
    const char* name;
    Needs needs;
    Earlier earlier;
    std::function<void(Place&)> prepare;      // sets target and folder; may mount
    std::function<void(Place&)> make_fault;   // after the earlier file; may be empty
    const char* reason;                       // in the message besides the path
    std::function<void(Place&)> more_checks;  // after the refused save; may be empty
    std::function<void(Place&)> remove_fault; // then the same save must work; may be empty
};

void PrintTo(const SaveFaultCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kOlder = "an older waveform\r\n";

const SaveFaultCase kSaveFaults[] = {
    {"AFolderAsTheName", Needs::Anyone, Earlier::Nothing,
     [](Place& p) {
         p.folder = p.root + "/folder";
         p.target = p.folder + "/wave.txt";
         ASSERT_TRUE(QDir().mkpath(p.target));
         put_file(p.target + "/inside.txt", "kept\r\n");
     },
     nullptr, "directory",
     [](Place& p) {
         EXPECT_TRUE(QFileInfo(p.target).isDir());
         EXPECT_EQ(entries(p.target), QStringList({"inside.txt"}));
         EXPECT_EQ(file_bytes(p.target + "/inside.txt"), "kept\r\n");
         EXPECT_EQ(entries(p.folder), QStringList({"wave.txt"}));
     },
     nullptr},
    {"AFolderThatDoesNotExist", Needs::Anyone, Earlier::Nothing,
     [](Place& p) {
         p.folder = p.root;
         p.target = p.root + "/missing/wave.txt";
     },
     nullptr, "", [](Place& p) { EXPECT_FALSE(QFileInfo::exists(p.root + "/missing")); },
     [](Place& p) { ASSERT_TRUE(QDir().mkpath(p.root + "/missing")); }},
    {"AFolderWithoutWritePermission", Needs::NotRoot, Earlier::Saved,
     [](Place& p) {
         p.folder = p.root + "/locked";
         p.target = p.folder + "/wave.txt";
         ASSERT_TRUE(QDir().mkpath(p.folder));
     },
     [](Place& p) { ASSERT_EQ(::chmod(p.folder.toLocal8Bit().constData(), 0555), 0); },
     "Permission denied", nullptr,
     [](Place& p) { ASSERT_EQ(::chmod(p.folder.toLocal8Bit().constData(), 0755), 0); }},
    {"AReadOnlyFileSystem", Needs::Mount, Earlier::Written,
     [](Place& p) {
         p.folder = p.root + "/ro";
         p.target = p.folder + "/wave.txt";
         p.fs.emplace(p.folder, "64k");
     },
     [](Place& p) { ASSERT_TRUE(p.fs->make_read_only()); }, "not writable",
     [](Place& p) {
         p.messages->clear();
         p.save(p.folder + "/new.txt");
         EXPECT_FALSE(QFileInfo::exists(p.folder + "/new.txt"));
         ASSERT_EQ(p.messages->size(), 1u);
         EXPECT_THAT(p.messages->at(0), HasSubstr("Read-only file system"));
     },
     [](Place& p) { ASSERT_TRUE(p.fs->make_writable()); }},
    {"AFullFileSystem", Needs::Mount, Earlier::Saved,
     [](Place& p) {
         p.folder = p.root + "/small";
         p.target = p.folder + "/wave.txt";
         p.fs.emplace(p.folder, "64k");
     },
     [](Place& p) {
         // Fill what is left, to the last block.
         const QString filler = p.folder + "/filler";
         const int fd = ::open(filler.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         const std::string block(512, 'x');
         while (::write(fd, block.data(), block.size()) > 0) {
         }
         ::close(fd);
     },
     "No space left on device", nullptr,
     [](Place& p) { ASSERT_TRUE(QFile::remove(p.folder + "/filler")); }},
    // Two pages: the older file takes one, the frame's file needs two.
    {"AFileLargerThanTheRoomLeft", Needs::Mount, Earlier::Written,
     [](Place& p) {
         p.folder = p.root + "/full";
         p.target = p.folder + "/wave.txt";
         p.fs.emplace(p.folder, "8k");
     },
     nullptr, "No space left on device",
     [](Place& p) {
         p.messages->clear();
         p.save(p.folder + "/new.txt");
         EXPECT_FALSE(QFileInfo::exists(p.folder + "/new.txt")) << "no cut file is left";
         EXPECT_EQ(p.messages->size(), 1u);
     },
     [](Place& p) { ASSERT_TRUE(QFile::remove(p.target)); }},
};

// The row on a window that `f` has started: `f` offers save(), next_frame(), window, messages
// and dir.
template <class Fixture> void run_save_fault(Fixture& f, const SaveFaultCase& c) {
    Place p;
    p.root = f.dir.path();
    p.save = [&f](const QString& target) { f.save(target); };
    p.messages = &f.messages;
    c.prepare(p);
    if (::testing::Test::HasFatalFailure())
        return;
    if (p.fs && !p.fs->mounted())
        GTEST_SKIP() << p.fs->why_not();
    if (c.earlier == Earlier::Saved) {
        f.save(p.target);
        ASSERT_TRUE(f.messages.empty()) << f.messages.front();
    } else if (c.earlier == Earlier::Written) {
        put_file(p.target, kOlder);
    }
    if (c.make_fault)
        c.make_fault(p);
    if (::testing::Test::HasFatalFailure())
        return;

    {
        SCOPED_TRACE("the refused save");
        const QStringList listing = entries(p.folder);
        const std::string old = file_bytes(p.target);
        const QString title = f.window->windowTitle();
        f.messages.clear();
        f.next_frame();
        f.save(p.target);
        EXPECT_EQ(file_bytes(p.target), old) << "the earlier file was changed";
        if (c.earlier == Earlier::Written) {
            EXPECT_EQ(old, kOlder);
        }
        EXPECT_EQ(entries(p.folder), listing) << "something was left beside it";
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_THAT(f.messages[0], HasSubstr(QFileInfo(p.target).absoluteFilePath().toStdString()));
        EXPECT_THAT(f.messages[0], HasSubstr(c.reason));
        EXPECT_EQ(f.window->windowTitle(), title);
        EXPECT_TRUE(f.window->acquisition().timer().Enabled());
        EXPECT_TRUE(f.window->template control<QRadioButton>("Auto_run")->isChecked());
        f.next_frame();
    }
    if (c.more_checks)
        c.more_checks(p);
    if (!c.remove_fault || ::testing::Test::HasFatalFailure())
        return;

    SCOPED_TRACE("the same save once the cause is gone");
    c.remove_fault(p);
    if (::testing::Test::HasFatalFailure())
        return;
    f.messages.clear();
    f.save(p.target);
    EXPECT_TRUE(f.messages.empty()) << f.messages.front();
    const std::string bytes = file_bytes(p.target);
    EXPECT_TRUE(bytes.ends_with(f.window->Rx_data() + "\r\n")) << bytes.size();
    EXPECT_EQ(f.window->windowTitle(), QFileInfo(p.target).absoluteFilePath());
}

// The window on the fake port, acquiring: each next frame is one timer tick that receives a
// frame unlike the one before.
class FakePortSaveFailure : public OrvaneFixture,
                            public ::testing::WithParamInterface<SaveFaultCase> {
  public:
    void save(const QString& target) {
        window->CommonDialog1.chooser = [target](QWidget*, const QString&, const QString&) {
            return std::optional<QString>(target);
        };
        window->Save_data_Click();
    }
    void next_frame() {
        ++frames;
        port->received =
            frame_of([&](int k) { return 0x3333 + 20 * k + frames; }, [](int) { return 0x6666; });
        window->Timer1_Timer();
        port->sent.clear();
    }
    using OrvaneFixture::dir;
    using OrvaneFixture::messages;
    using OrvaneFixture::window;

  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        next_frame();
    }
    int frames = 0;
};

TEST_P(FakePortSaveFailure, KeepsTheEarlierFileAndSaysWhy) {
    if (GetParam().needs == Needs::NotRoot)
        ORVANE_RUN_WITHOUT_ROOT();
    run_save_fault(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, FakePortSaveFailure, ::testing::ValuesIn(kSaveFaults), RowName());

// The window on the real port, acquiring from the simulator, with a whole frame received.
class PtySaveFailure : public PtyWindowFixture,
                       public ::testing::WithParamInterface<SaveFaultCase> {
  public:
    void save(const QString& path) {
        chosen_file = path;
        window->Save_data_Click();
    }
    // Waits for a new whole frame, so that a save now would write something new. A sweep
    // every half second, besides the ticks: an answer takes 356 ms on the line.
    void next_frame() {
        const std::string before = window->Rx_data();
        QElapsedTimer since_sweep;
        since_sweep.start();
        window->control<QPushButton>("Single_swp")->click();
        ASSERT_TRUE(run_events(5000, [&] {
            if (window->Rx_data().size() >= 4096 && window->Rx_data() != before)
                return true;
            if (since_sweep.elapsed() >= 500) {
                window->control<QPushButton>("Single_swp")->click();
                since_sweep.restart();
            }
            return false;
        }));
    }
    using PtyWindowFixture::dir;
    using PtyWindowFixture::messages;
    using PtyWindowFixture::window;

  protected:
    void SetUp() override {
        PtyWindowFixture::SetUp();
        sim = start_sim(1);
        ASSERT_TRUE(sim->ready());
        make_window();
        ASSERT_TRUE(window->Form_Load());
        next_frame();
    }
    void TearDown() override {
        PtyWindowFixture::TearDown();
        sim.reset();
    }

    std::unique_ptr<SimProcess> sim;
};

TEST_P(PtySaveFailure, KeepsTheEarlierFileAndSaysWhy) {
    if (GetParam().needs == Needs::NotRoot)
        ORVANE_RUN_WITHOUT_ROOT();
    run_save_fault(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, PtySaveFailure, ::testing::ValuesIn(kSaveFaults), RowName());

} // namespace
} // namespace orvane::testing
