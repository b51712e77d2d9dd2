// The Measurements window open beside the main window while focus goes back and forth and
// frames arrive: what it draws may be cached, but the memory it holds levels off.

#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <vector>

#ifdef ORVANE_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace orvane::testing {
namespace {

// Bytes allocated and not freed: unlike the resident size, it does not move with what the
// system reclaims or the allocator keeps, so it reads the same on a loaded machine.
size_t heap_in_use() {
#ifdef ORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The resident size, for the figures only: it moves with the machine's load.
long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The values alone, and with the statistics table beside them, whose headings are coloured too.
class MeasurementsMemory : public OrvaneFixture, public ::testing::WithParamInterface<bool> {};

// Each change of focus repaints both windows, and each frame the values: 10^4 of each. Once the
// first hundred have drawn everything there is to draw, the heap stays where it is, give or
// take what a few pictures of the style's cache and the last frame hold.
TEST_P(MeasurementsMemory, LevelsOffAsFocusSwitchesAndFramesArrive) {
    start();
    FrameTools& tools = *window->frame_tools;
    // The history grows by design up to its bound; this is about what the windows hold.
    tools.kept_frames->set_history_frames(0);
    window->show();
    tools.measurements->trigger();
    MeasurementsWindow* measurements = tools.measurements_window();
    ASSERT_NE(measurements, nullptr);
    if (GetParam())
        measurements->statistics->setChecked(true);
    const std::string frames[2] = {
        frame_text([](int k) { return sine(k, 50.9, 16000); },
                   [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; }),
        frame_text([](int k) { return sine(k, 30.1, 9000); },
                   [](int k) { return (k - 3) % 64 < 20 ? 52000.0 : 14000.0; })};
    constexpr int kSwitches = 10000;
    constexpr int kSettled = 100;
    std::vector<size_t> heap; // after kSettled switches, then after each thousand
    long rss_settled = 0;
    for (int i = 0; i < kSwitches; ++i) {
        QWidget* to = i % 2 ? static_cast<QWidget*>(window.get()) : measurements;
        to->activateWindow();
        QApplication::setActiveWindow(to);
        port->received = frames[i % 2];
        window->Timer1_Timer();
        QApplication::processEvents();
        if (i + 1 == kSettled)
            rss_settled = resident_kib();
        if (i + 1 == kSettled || (i + 1) % 1000 == 0)
            heap.push_back(heap_in_use());
    }
    // Closed as the user closes it, so that the next window started does not open it again.
    measurements->close();
    ASSERT_EQ(QApplication::activeWindow(), window.get()) << "the focus did not switch";
    std::printf("[ figure   ] after %d switches and frames: heap %zu KiB, resident %ld KiB; "
                "after %d: heap %zu KiB, resident %ld KiB\n",
                kSettled, heap.front() / 1024, rss_settled, kSwitches, heap.back() / 1024,
                resident_kib());
    // Each picture a paint kept (about 700 bytes a switch) would be 6 MB over the run.
    constexpr size_t kBound = 1024 * 1024;
    EXPECT_LT(heap.back(), heap.front() + kBound)
        << "grew " << (heap.back() - heap.front()) / 1024 << " KiB";
    // Nor does it creep up in the second half.
    EXPECT_LT(heap.back(), heap[heap.size() / 2] + kBound / 4)
        << "grew " << (heap.back() - heap[heap.size() / 2]) / 1024 << " KiB in the second half";
}

INSTANTIATE_TEST_SUITE_P(Tables, MeasurementsMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "ValuesAndStatistics" : "Values";
                         });

} // namespace
} // namespace orvane::testing
