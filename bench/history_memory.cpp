// orvane_history_memory: the resident memory the history costs. The main window, started as
// usual on a port that always holds a whole frame from the simulated instrument, runs N
// acquisition cycles (each frame different) with the history keeping N frames, then again in a
// fresh process keeping none; bench/measure.sh prints the two side by side.
//
//   orvane_history_memory --history N --cycles C [--open-history 1]
//
// With --open-history 1 the History window is open through the cycles, listing every frame.
//
// Prints "cycles=C history=N kept=K rss_start_kb=S rss_end_kb=E".

#include "bench_port.h"
#include "instrument.h"
#include "window/com_sel_form.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/orvane_form.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace orvane;

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    long history = 1000, cycles = 1000, open_history = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--history") == 0)
            history = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--open-history") == 0)
            open_history = std::atol(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile settings(dir.filePath(QStringLiteral("orvane.txt")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(" 1 \r\n") != 5)
        return 1;
    settings.close();
    auto port = std::make_unique<bench::BenchPort>();
    // A new frame each read, as the instrument's signals move on.
    uint64_t frame_no = 0;
    port->next_reply = [&frame_no] { return sim::make_frame(sim::InstrumentState{}, frame_no++); };
    Orvane window(std::move(port));
    window.settings_path = settings.fileName();
    window.show_modal = [](Com_sel&) { std::abort(); };
    window.show_message = [](const QString&, const QString&) {};
    if (!window.Form_Load())
        return 1;
    window.acquisition().timer().setEnabled(false);
    KeptFrames& kept = *window.frame_tools->kept_frames;
    kept.set_history_frames(static_cast<std::size_t>(history));
    window.show();
    if (open_history != 0)
        kept.open_history();
    QApplication::processEvents();
    // A first cycle, so that everything a cycle ever needs is in place before the start figure.
    window.Timer1_Timer();
    QApplication::processEvents();
    const long start = resident_kb();
    for (long i = 0; i < cycles; ++i) {
        window.Timer1_Timer();
        // The open window follows the list as it would between ticks.
        if (open_history != 0 && i % 100 == 0)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    std::printf("cycles=%ld history=%ld kept=%zu rss_start_kb=%ld rss_end_kb=%ld\n", cycles,
                history, kept.history().history().size(), start, resident_kb());
    return 0;
}
