// A peer that floods the line: 5 MB as fast as the pseudo-terminal takes them. The receive
// queue is capped at 64 KiB, so the port stops reading when it is full and the sender waits
// in the kernel: no read may return more than that, the heap may not grow by the flood, and
// the event loop and the ticks go on as usual.

#include "support/dialog_script.h"
#include "support/files.h"
#include "support/sim_process.h"
#include "window/com_sel_form.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/orvane_form.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_ASAN 1
#endif
#endif

#ifdef ORVANE_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace orvane::testing {
namespace {

// Bytes the program has allocated and not freed. Under AddressSanitizer freed blocks wait in
// quarantine, so the process size would mislead; its allocator says what is live.
size_t heap_in_use() {
#ifdef ORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The real port, with every read of the cycle noted: when and how much.
class RecordingPort final : public MSComm {
  public:
    struct Read {
        qint64 ms;
        size_t bytes;
    };

    explicit RecordingPort(std::unique_ptr<MSComm> inner) : inner_(std::move(inner)) {
        inner_->on_lost = [this](const std::string& why) {
            if (on_lost)
                on_lost(why);
        };
        clock_.start();
    }
    PortStatus setCommPort(int n) override { return inner_->setCommPort(n); }
    int CommPort() const override { return inner_->CommPort(); }
    PortStatus setPortOpen(bool open) override { return inner_->setPortOpen(open); }
    bool PortOpen() const override { return inner_->PortOpen(); }
    void setInputLen(int n) override { inner_->setInputLen(n); }
    void Output(std::string_view s) override { inner_->Output(s); }
    std::string Input() override {
        std::string s = inner_->Input();
        reads.push_back({clock_.elapsed(), s.size()});
        return s;
    }
    std::string DeviceName() const override { return inner_->DeviceName(); }

    std::vector<Read> reads;

  private:
    std::unique_ptr<MSComm> inner_;
    QElapsedTimer clock_;
};

TEST(PtyFlood, FiveMegabytesKeepMemoryBoundedAndTheWindowResponsive) {
    constexpr size_t kFlood = 5'000'000;
    constexpr size_t kReceiveCap = 64 * 1024;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put_file(dir.filePath("orvane.txt"), " 1 \r\n");
    // Answers after the flood come at once too, so that the test is about the flood alone.
    SimProcess sim(1, {"--flood", QString::number(kFlood), "--no-pace"}, dir.filePath("sim.log"));
    ASSERT_TRUE(sim.ready());

    auto recording = std::make_unique<RecordingPort>(make_serial_port());
    RecordingPort* port = recording.get();
    Orvane window(std::move(recording));
    window.settings_path = dir.filePath("orvane.txt");
    window.show_modal = at_most(1, [](Com_sel& d) { d.Com_exit->click(); });
    window.show_message = [](const QString&, const QString&) {};
    ASSERT_TRUE(window.Form_Load());
    // The history keeps every read it is shown, within its own bound (its test and the memory
    // benchmark); what is measured here is that the port's queue holds the flood back.
    window.frame_tools->kept_frames->set_history_frames(0);
    // At the program's own 1 s the flood, taken 64 KiB a cycle, would last 80 s; a short
    // interval runs the same cycle more often, and the bound per read does not depend on it.
    constexpr int kInterval = 50;
    window.acquisition().timer().setInterval(kInterval);
    window.acquisition().timer().setEnabled(true);

    const size_t heap_before = heap_in_use();
    size_t heap_peak = heap_before;
    QElapsedTimer clock;
    clock.start();
    qint64 last_poll = 0;
    qint64 worst_stall = 0; // longest time the event loop did not come round to us
    auto total = [&] {
        size_t sum = 0;
        for (const RecordingPort::Read& r : port->reads)
            sum += r.bytes;
        return sum;
    };
    const bool flooded = run_events(60000, [&] {
        heap_peak = std::max(heap_peak, heap_in_use());
        const qint64 now = clock.elapsed();
        worst_stall = std::max(worst_stall, now - last_poll);
        last_poll = now;
        return total() >= kFlood;
    });
    ASSERT_TRUE(flooded) << "only " << total() << " bytes in a minute";
    const size_t reads_at_end = port->reads.size();
    ASSERT_TRUE(run_events(5000, [&] { return port->reads.size() >= reads_at_end + 3; }));
    // The read that took the last byte of the flood, and the cycle after it.
    size_t last = 0;
    for (size_t sum = 0; sum < kFlood; ++last)
        sum += port->reads[last].bytes;
    const qint64 after_flood = port->reads[last].ms - port->reads[last - 1].ms;

    size_t largest = 0;
    qint64 longest_gap = 0;
    for (size_t i = 0; i < port->reads.size(); ++i) {
        largest = std::max(largest, port->reads[i].bytes);
        if (i > 0)
            longest_gap = std::max(longest_gap, port->reads[i].ms - port->reads[i - 1].ms);
    }
    ::testing::Test::RecordProperty("largest_read", std::to_string(largest));
    ::testing::Test::RecordProperty("heap_growth", std::to_string(heap_peak - heap_before));
    ::testing::Test::RecordProperty("worst_stall_ms", std::to_string(worst_stall));
    ::testing::Test::RecordProperty("longest_tick_gap_ms", std::to_string(longest_gap));
    ::testing::Test::RecordProperty("reads", std::to_string(port->reads.size()));
    EXPECT_LE(largest, kReceiveCap) << "one read took more than the receive queue holds";
    EXPECT_GT(port->reads.size(), kFlood / kReceiveCap) << "the flood came in bounded bites";
    EXPECT_LT(heap_peak - heap_before, size_t{2} << 20)
        << "the heap grew by " << (heap_peak - heap_before) << " bytes";
    // Generous for a loaded machine; a program swallowing the flood stalls for seconds.
    EXPECT_LT(worst_stall, 500) << "the event loop stood still";
    EXPECT_LT(longest_gap, kInterval + 500) << "a tick came late";
    EXPECT_LT(after_flood, kInterval + 500) << "the first tick after the flood came late";
    EXPECT_TRUE(window.acquisition().timer().Enabled());
    EXPECT_FALSE(window.control<QPushButton>("Comport")->toolTip().contains("No connection"));
    EXPECT_LE(window.Rx_data().size(), kReceiveCap);
}

} // namespace
} // namespace orvane::testing
