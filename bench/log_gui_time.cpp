// orvane_log_gui_time FOLDER [FRAMES] [PERIOD_MS]: how long the thread that hands a frame to the
// frame log is held per frame, the same frames of the simulated instrument logged twice in one
// run at one frame every PERIOD_MS (default 20, a fast acquisition cycle): first with the
// commit on the caller's thread (FrameLog::add, as the window did), then handed to the log's own
// thread (FrameLogWriter::add). Prints median, 99th percentile and longest of each, and what the
// writer's queue dropped.

#include "core/analysis/measurements.h"
#include "core/files/frame_log.h"
#include "core/files/frame_log_writer.h"
#include "core/files/waveform_lines.h"
#include "core/frame/frame_samples.h"
#include "core/panel/front_panel.h"
#include "core/panel/panel_selection.h"
#include "instrument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<orvane::LoggedFrame> simulated_frames(int frames) {
    const orvane::sim::InstrumentState state;
    orvane::WaveformSnapshot s;
    s.options[1] = true; // ALT
    s.options[orvane::kWaveformTbaseOptions + orvane::kTime0010ms] = true;
    s.panel.Ch1_vdiv_str = s.panel.Ch2_vdiv_str = "  1 V";
    s.panel.Ch1_scale = s.panel.Ch2_scale = 0.02f;
    s.panel.Tbase_str = "10 mS";
    s.panel.Tbase_scale = 0.0002f;
    s.Vposch1 = s.Vposch2 = 300;
    std::vector<orvane::LoggedFrame> out;
    for (int i = 0; i < frames; ++i) {
        orvane::LoggedFrame f;
        f.arrival_ms = 1798761600000 + 1000 * int64_t{i};
        f.snapshot = s;
        f.snapshot.Rx_data = orvane::sim::make_frame(state, static_cast<uint64_t>(i));
        f.whole = true;
        const orvane::FrameSamples samples = orvane::frame_samples(
            f.snapshot.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
        f.ch1 = orvane::measure_channel(samples.ch1, s.panel.Tbase_scale);
        f.ch2 = orvane::measure_channel(samples.ch2, s.panel.Tbase_scale);
        out.push_back(std::move(f));
    }
    return out;
}

// Hands each frame over on the cycle's beat; the times the hand-over took, sorted.
template <typename Hand>
std::vector<double> paced(const std::vector<orvane::LoggedFrame>& frames, int period_ms,
                          Hand hand) {
    std::vector<double> ms;
    ms.reserve(frames.size());
    Clock::time_point beat = Clock::now();
    for (const orvane::LoggedFrame& f : frames) {
        const Clock::time_point t0 = Clock::now();
        hand(f);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        beat += std::chrono::milliseconds(period_ms);
        std::this_thread::sleep_until(beat);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void print(const char* name, const std::vector<double>& ms) {
    const auto at = [&](double share) {
        return ms[static_cast<std::size_t>(share * static_cast<double>(ms.size() - 1))];
    };
    std::printf("%-28s median %8.4f ms   p99 %8.4f ms   max %8.3f ms\n", name, at(0.5), at(0.99),
                ms.back());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane_log_gui_time FOLDER [FRAMES] [PERIOD_MS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3000;
    const int period_ms = argc > 3 ? std::max(0, std::atoi(argv[3])) : 20;
    QDir().mkpath(folder);
    QFile::remove(folder + "/on_caller.sqlite");
    QFile::remove(folder + "/on_thread.sqlite");
    const std::vector<orvane::LoggedFrame> frames = simulated_frames(count);
    std::printf("frames %d, one every %d ms\n", count, period_ms);

    std::string why;
    const auto log = orvane::FrameLog::open(folder + "/on_caller.sqlite", 0, why);
    if (!log) {
        std::fprintf(stderr, "orvane_log_gui_time: %s\n", why.c_str());
        return 1;
    }
    bool failed = false;
    print("committed on the caller", paced(frames, period_ms, [&](const orvane::LoggedFrame& f) {
              failed = failed || !log->add(f).empty();
          }));

    auto writer = orvane::FrameLogWriter::open(folder + "/on_thread.sqlite", 0, why);
    if (!writer || failed) {
        std::fprintf(stderr, "orvane_log_gui_time: %s\n", why.c_str());
        return 1;
    }
    print("handed to the log's thread",
          paced(frames, period_ms, [&](const orvane::LoggedFrame& f) { writer->add(f); }));
    writer->wait_written();
    std::printf("queue dropped %llu, failure '%s'\n",
                static_cast<unsigned long long>(writer->queue_dropped()),
                writer->failure().c_str());
    return 0;
}
