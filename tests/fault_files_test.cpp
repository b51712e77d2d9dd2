// Saving the live frame where it cannot be written: a read-only folder, a folder as the name, a
// full file system. The earlier file must survive byte for byte with nothing left beside it,
// the user must be told the path and the reason, acquisition must go on, and once the cause
// is gone the same save must work.

#include "window/com_sel_form.h"
#include "window/orvane_form.h"
#include "support/pty_window_fixture.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

std::string file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

class PtyFileFault : public PtyWindowFixture {
  protected:
    void TearDown() override {
        PtyWindowFixture::TearDown();
        sim.reset();
        if (!mounted.isEmpty())
            ::umount2(mounted.toLocal8Bit().constData(), MNT_DETACH);
    }

    // The window acquiring from the simulator, with a whole frame received.
    void start() {
        sim = start_sim(1);
        ASSERT_TRUE(sim->ready());
        make_window();
        ASSERT_TRUE(window->Form_Load());
        next_frame();
    }

    // Waits for a new whole frame, so that a save now would write something new. A sweep
    // every half second, besides the ticks: an answer takes 356 ms on the line.
    void next_frame() {
        const std::string before = window->Rx_data;
        QElapsedTimer since_sweep;
        since_sweep.start();
        window->Single_swp->click();
        ASSERT_TRUE(run_events(5000, [&] {
            if (window->Rx_data.size() >= 4096 && window->Rx_data != before)
                return true;
            if (since_sweep.elapsed() >= 500) {
                window->Single_swp->click();
                since_sweep.restart();
            }
            return false;
        }));
    }

    void save(const QString& path) {
        chosen_file = path;
        window->Save_data_Click();
    }

    // The save that fails: nothing of `old` changes, nothing new lies in `folder`, one message
    // names the path and `reason`, the title stays, and the next frames still come.
    void expect_refused(const QString& path, const QString& folder, const char* reason) {
        const QStringList listing = entries(folder);
        const std::string old = file_bytes(path);
        const QString title = window->windowTitle();
        messages.clear();
        next_frame();
        save(path);
        EXPECT_EQ(file_bytes(path), old) << "the earlier file was changed";
        EXPECT_EQ(entries(folder), listing) << "something was left beside it";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(QFileInfo(path).absoluteFilePath().toStdString()),
                  std::string::npos)
            << messages[0];
        EXPECT_NE(messages[0].find(reason), std::string::npos) << messages[0];
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->Timer1.Enabled());
        EXPECT_TRUE(window->Auto_run->isChecked());
        next_frame();
    }

    // Once the cause is gone, the same click saves the frame shown.
    void expect_saved(const QString& path) {
        messages.clear();
        save(path);
        EXPECT_TRUE(messages.empty()) << messages.front();
        const std::string bytes = file_bytes(path);
        EXPECT_TRUE(bytes.ends_with(window->Rx_data + "\r\n")) << bytes.size();
        EXPECT_EQ(window->windowTitle(), QFileInfo(path).absoluteFilePath());
    }

    std::unique_ptr<SimProcess> sim;
    QString mounted;
};

TEST_F(PtyFileFault, AReadOnlyFolderKeepsTheEarlierSave) {
    ORVANE_RUN_WITHOUT_ROOT();
    start();
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString wave = folder + "/wave.txt";
    save(wave);
    ASSERT_TRUE(messages.empty());
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    expect_refused(wave, folder, "Permission denied");
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0755), 0);
    expect_saved(wave);
}

TEST_F(PtyFileFault, AFolderAsTheNameIsLeftAsItWas) {
    start();
    const QString folder = dir.filePath("wave.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile inside(folder + "/inside.txt");
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept\r\n");
    }
    expect_refused(folder, folder, "directory");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(file_bytes(folder + "/inside.txt"), "kept\r\n");
    EXPECT_EQ(entries(dir.path()).count("wave.txt"), 1);
}

TEST_F(PtyFileFault, AFullFileSystemKeepsTheEarlierSave) {
    const QString folder = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(folder));
    if (::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << std::strerror(errno)
                     << "); that needs root";
    mounted = folder;
    start();
    const QString wave = folder + "/wave.txt";
    save(wave);
    ASSERT_TRUE(messages.empty());
    // Fill what is left, to the last block.
    const QString filler = folder + "/filler";
    const int fd = ::open(filler.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(512, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    expect_refused(wave, folder, "No space left on device");
    ASSERT_TRUE(QFile::remove(filler));
    expect_saved(wave);
}

} // namespace
} // namespace orvane::testing
