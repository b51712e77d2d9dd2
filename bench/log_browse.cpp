// orvane_log_browse LOG: what browsing a frame log in the History costs, on a log of any size
// (bench/log_day.sh leaves a day of one if given --dir): the time to open it (the list of frames
// read from the file), to show the first rows, to jump to the oldest rows, to sort by CH1 Vpp
// and back, and to keep only the whole frames; beside them, as the reference, reading every
// frame's measurements through the same reader, which an eager list would have had to do.

#include "core/files/frame_log.h"
#include "window/log_window.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// What a view of 40 rows asks for when it paints them.
void ask_rows(orvane::LogModel& model, int first) {
    for (int row = first; row < first + 40 && row < model.rowCount(); ++row)
        for (int c = 0; c < orvane::LogModel::kColumns; ++c)
            (void)model.index(row, c).data();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane_log_browse LOG\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::string why;
    Clock::time_point t0 = Clock::now();
    const auto model = orvane::LogModel::open(path, why);
    if (!model) {
        std::fprintf(stderr, "orvane_log_browse: %s\n", why.c_str());
        return 1;
    }
    const double open_ms = ms_since(t0);
    t0 = Clock::now();
    ask_rows(*model, 0);
    const double first_ms = ms_since(t0);
    t0 = Clock::now();
    ask_rows(*model, model->rowCount() - 40);
    const double last_ms = ms_since(t0);
    t0 = Clock::now();
    model->sort(orvane::LogModel::Ch1Vpp, Qt::AscendingOrder);
    ask_rows(*model, 0);
    const double sort_ms = ms_since(t0);
    t0 = Clock::now();
    model->sort(orvane::LogModel::Arrived, Qt::DescendingOrder);
    model->set_kind(orvane::LogKind::Whole);
    ask_rows(*model, 0);
    const double whole_ms = ms_since(t0);

    t0 = Clock::now();
    const auto reader = orvane::FrameLogReader::open(path, why);
    std::size_t rows = 0;
    if (reader && reader->start(std::nullopt, std::nullopt, false, why))
        while (reader->next(why))
            ++rows;
    const double all_ms = ms_since(t0);

    std::printf("frames %d\n", model->rowCount());
    std::printf("open (the list of ids)            %8.1f ms\n", open_ms);
    std::printf("first 40 rows shown               %8.1f ms\n", first_ms);
    std::printf("oldest 40 rows shown              %8.1f ms\n", last_ms);
    std::printf("sorted by CH1 Vpp, 40 rows shown  %8.1f ms\n", sort_ms);
    std::printf("whole frames only, 40 rows shown  %8.1f ms\n", whole_ms);
    std::printf("reference: every frame's measurements read (%zu rows) %8.1f ms\n", rows, all_ms);
    return 0;
}
