// The acquisition cycle and its parts, timed over the real window and its real drawing surface,
// each figure also given as a share of the time one frame takes on the line. The summary at the
// end holds the medians against their budget.

#include "core/frame_decode.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"
#include "instrument.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvane;

// 4096 characters of ten bits each at 115200 bit/s.
constexpr double kFrameLineSeconds = kFrameChars * 10 / 115200.0;

// The instrument as a port that always holds a reply ready.
class BenchPort final : public MSComm {
  public:
    PortStatus setCommPort(int n) override {
        port_ = n;
        return {};
    }
    int CommPort() const override { return port_; }
    PortStatus setPortOpen(bool open) override {
        open_ = open;
        return {};
    }
    bool PortOpen() const override { return open_; }
    void setInputLen(int) override {}
    void Output(std::string_view s) override { sent += s.size(); }
    // A copy every time, as the real port copies what it takes out of its buffer.
    std::string Input() override { return open_ ? reply : std::string(); }
    std::string DeviceName() const override { return "bench"; }

    std::string reply;
    size_t sent = 0;

  private:
    int port_ = 1;
    bool open_ = false;
};

// The frames the simulated instrument sends at the program's start-up settings (1 V/div, DC,
// 10 ms/div), back to back and cut at `chars`, as a flood would leave them in the port.
std::string sim_frames(size_t chars) {
    const sim::InstrumentState settings;
    std::string text;
    for (uint64_t n = 0; text.size() < chars; ++n)
        text += sim::make_frame(settings, n);
    text.resize(chars);
    return text;
}

// The main window after a normal start on port 1, shown, with its timer stopped: the benchmarks
// run the cycle themselves.
struct Scope {
    Scope() {
        QFile settings(dir.filePath(QStringLiteral("orvane.txt")));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(" 1 \r\n") != 5)
            qFatal("cannot write the settings file in %s", qPrintable(dir.path()));
        settings.close();
        auto bench_port = std::make_unique<BenchPort>();
        port = bench_port.get();
        window = std::make_unique<Orvane>(std::move(bench_port));
        window->settings_path = settings.fileName();
        window->show_modal = [](Com_sel&) { qFatal("the port dialog came up"); };
        window->show_message = [](const QString& title, const QString& text) {
            qFatal("%s: %s", qPrintable(title), qPrintable(text));
        };
        if (!window->Form_Load())
            qFatal("the window did not start");
        window->Timer1.setEnabled(false);
        window->show();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    BenchPort* port = nullptr;
    std::unique_ptr<Orvane> window;
};

Scope* scope = nullptr;

void decode(benchmark::State& state) {
    const std::string frame = sim_frames(kFrameChars);
    for (auto _ : state) {
        FrameRows rows = decode_frame(frame);
        benchmark::DoNotOptimize(rows);
        benchmark::ClobberMemory();
    }
}

void plot_alt(benchmark::State& state) {
    Orvane& w = *scope->window;
    Orvane::select(w.Mode_ALT);
    w.Rx_data = sim_frames(kFrameChars);
    w.int_Greed();
    for (auto _ : state)
        w.Plot_data();
    (void)w.screen.image();
}

void graticule(benchmark::State& state) {
    Orvane& w = *scope->window;
    const int16_t was = w.Info_on;
    w.Info_on = state.range(0) != 0 ? kTrue : kFalse;
    for (auto _ : state)
        w.int_Greed();
    (void)w.screen.image();
    w.Info_on = was;
}

void cycle(benchmark::State& state) {
    Orvane& w = *scope->window;
    scope->port->reply = sim_frames(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        w.Timer1_Timer();
    (void)w.screen.image();
}

// Not part of the budget: what showing the new picture adds to each cycle.
void cycle_and_repaint(benchmark::State& state) {
    Orvane& w = *scope->window;
    scope->port->reply = sim_frames(kFrameChars);
    for (auto _ : state) {
        w.Timer1_Timer();
        w.screen_view->repaint();
    }
}

// What a figure must stay under, in seconds, or relative to another figure.
struct Budget {
    const char* name;
    double seconds = 0;                // absolute, when > 0
    const char* relative_to = nullptr; // otherwise within `ratio` of this figure
    double ratio = 0;
    const char* relative_label = nullptr;
};
const Budget kBudgets[] = {
    {"decode_frame", 20e-6},
    {"Timer1_Timer/frame_chars:4096", 1e-3},
    {"Timer1_Timer/frame_chars:40000", 0, "Timer1_Timer/frame_chars:4096", 1.10, "4096 chars"},
};

// The usual console output, then one line per figure: its median, its share of the line time of
// a frame, and its budget where it has one.
class SummaryReporter final : public benchmark::ConsoleReporter {
  public:
    SummaryReporter()
        : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || !(median || single))
                continue;
            const std::string name = run.run_name.str();
            if (medians_.find(name) == medians_.end())
                order_.push_back(name);
            medians_[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            repetitions_ = run.repetitions;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fflush(out);
        if (repetitions_ > 1)
            std::fprintf(out, "\nMedian of %lld runs", static_cast<long long>(repetitions_));
        else
            std::fprintf(out, "\nOne run");
        std::fprintf(out, "; share of the %.1f ms one frame takes on the line\n",
                     kFrameLineSeconds * 1e3);
        for (const std::string& name : order_) {
            const double s = medians_[name];
            std::fprintf(out, "  %-36s %10.1f us %9.4f %%", name.c_str(), s * 1e6,
                         100 * s / kFrameLineSeconds);
            if (const Budget* b = budget(name))
                print_check(out, *b, s);
            std::fputc('\n', out);
        }
        std::fprintf(out, "Budget: %s\n", all_met_ ? "met" : "MISSED");
    }

    bool all_met() const { return all_met_; }

  private:
    static const Budget* budget(const std::string& name) {
        for (const Budget& b : kBudgets)
            if (name == b.name)
                return &b;
        return nullptr;
    }

    void print_check(std::FILE* out, const Budget& b, double s) {
        bool met = false;
        if (b.seconds > 0) {
            met = s <= b.seconds;
            std::fprintf(out, "   budget %.0f us: %s", b.seconds * 1e6, met ? "met" : "MISSED");
        } else if (auto it = medians_.find(b.relative_to); it != medians_.end()) {
            met = s <= it->second * b.ratio;
            std::fprintf(out, "   %+.1f %% on %s, budget %+.0f %%: %s", 100 * (s / it->second - 1),
                         b.relative_label, 100 * (b.ratio - 1), met ? "met" : "MISSED");
        } else {
            return; // the reference was filtered out of this run
        }
        all_met_ = all_met_ && met;
    }

    std::vector<std::string> order_;
    std::map<std::string, double> medians_;
    int64_t repetitions_ = 1;
    bool all_met_ = true;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qt_argc = 1;
    QApplication app(qt_argc, argv);

    // Medians over several runs unless the command line says otherwise: its flags come later
    // and the later flag wins.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    std::string min_time = "--benchmark_min_time=0.2";
    std::vector<char*> args{argv[0], repetitions.data(), aggregates.data(), min_time.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    int bench_argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&bench_argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data()))
        return 2;
#ifndef NDEBUG
    std::fprintf(stderr, "warning: built without NDEBUG; measure a Release or RelWithDebInfo "
                         "build\n");
#endif

    Scope the_scope;
    scope = &the_scope;

    const auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("decode_frame", decode)->Unit(us);
    benchmark::RegisterBenchmark("Plot_data/ALT", plot_alt)->Unit(us);
    benchmark::RegisterBenchmark("int_Greed", graticule)
        ->ArgName("readouts")
        ->Arg(1)
        ->Arg(0)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer", cycle)
        ->ArgName("frame_chars")
        ->Arg(0)
        ->Arg(kFrameChars)
        ->Arg(40000)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer+repaint", cycle_and_repaint)->Unit(us);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    scope = nullptr;
    return reporter.all_met() ? 0 : 1;
}
