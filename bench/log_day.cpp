// orvane_log_day FOLDER [FRAMES]: a simulated day (86,400 frames of the simulated instrument at
// one a second, through a clock of its own) written both as a frame log, FOLDER/day.sqlite, and
// as a recording, FOLDER/files/*.txt, for bench/log_day.sh to read back both ways. Prints the
// time each frame took to log (the whole add, synced to the disk), the log's size and the
// files' size.

#include "core/analysis/measurements.h"
#include "core/files/frame_log.h"
#include "core/files/frame_recording.h"
#include "core/files/waveform_lines.h"
#include "core/frame/frame_samples.h"
#include "core/panel/front_panel.h"
#include "core/panel/panel_selection.h"
#include "instrument.h"
#include "platform/text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane_log_day FOLDER [FRAMES]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int frames = argc > 2 ? std::atoi(argv[2]) : 86400;
    QDir().mkpath(folder + "/files");
    std::string why;
    const auto log = orvane::FrameLog::open(folder + "/day.sqlite", 0, why);
    if (!log) {
        std::fprintf(stderr, "orvane_log_day: %s\n", why.c_str());
        return 1;
    }
    const orvane::sim::InstrumentState state;
    orvane::WaveformSnapshot s;
    s.options[1] = true; // ALT
    s.options[orvane::kWaveformTbaseOptions + orvane::kTime0010ms] = true;
    s.panel.Ch1_vdiv_str = s.panel.Ch2_vdiv_str = "  1 V";
    s.panel.Ch1_scale = s.panel.Ch2_scale = 0.02f;
    s.panel.Tbase_str = "10 mS";
    s.panel.Tbase_scale = 0.0002f;
    s.Vposch1 = s.Vposch2 = 300;
    const int64_t start = 1798761600000; // 2027-01-01T00:00:00Z
    std::vector<double> add_ms;
    add_ms.reserve(static_cast<std::size_t>(frames));
    int64_t file_bytes = 0;
    for (int i = 0; i < frames; ++i) {
        orvane::LoggedFrame f;
        f.arrival_ms = start + 1000 * int64_t{i};
        f.snapshot = s;
        f.snapshot.Rx_data = orvane::sim::make_frame(state, static_cast<uint64_t>(i));
        f.whole = true;
        const orvane::FrameSamples samples = orvane::frame_samples(
            f.snapshot.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
        f.ch1 = orvane::measure_channel(samples.ch1, s.panel.Tbase_scale);
        f.ch2 = orvane::measure_channel(samples.ch2, s.panel.Tbase_scale);
        const auto t0 = std::chrono::steady_clock::now();
        if (const std::string failed = log->add(f); !failed.empty()) {
            std::fprintf(stderr, "orvane_log_day: frame %d: %s\n", i, failed.c_str());
            return 1;
        }
        add_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        const std::string text = orvane::waveform_file_text(f.snapshot);
        file_bytes += static_cast<int64_t>(text.size());
        const QString name =
            folder + "/files/" + QString::fromStdString(orvane::recording_file_name(f.arrival_ms));
        if (const std::string failed = orvane::write_file_replacing(name, text); !failed.empty()) {
            std::fprintf(stderr, "orvane_log_day: %s\n", failed.c_str());
            return 1;
        }
    }
    std::sort(add_ms.begin(), add_ms.end());
    const auto at = [&](double share) {
        return add_ms[static_cast<std::size_t>(share * static_cast<double>(add_ms.size() - 1))];
    };
    std::printf("frames %d\nadd_ms_median %.3f\nadd_ms_p99 %.3f\nadd_ms_max %.3f\n", frames,
                at(0.5), at(0.99), add_ms.back());
    std::printf("files_bytes %lld\n", static_cast<long long>(file_bytes));
    return 0;
}
