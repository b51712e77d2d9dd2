// The acquisition cycle and its parts, timed over the real window and its real drawing surface,
// each figure also given as a share of the time one frame takes on the line. The drawing is
// timed twice: as the program draws (the cached layer and the traces set into the pixels) and as
// the straightforward reference drawing does it, which the tests hold the program's pixels to.
// The summary at the end holds the medians side by side, with their ratio, against the budget.

#include "bench_port.h"
#include "core/analysis/frame_mask.h"
#include "core/analysis/measurement_statistics.h"
#include "core/analysis/measurements.h"
#include "core/analysis/spectrum.h"
#include "core/files/frame_recording.h"
#include "core/files/sample_export.h"
#include "core/frame/frame.h"
#include "core/frame/trigger.h"
#include "core/panel/front_panel.h"
#include "drawing/reference_drawing.h"
#include "drawing/screen_renderer.h"
#include "drawing/waveform_screen.h"
#include "instrument.h"
#include "platform/text_file.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"
#include "window/value_cells.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvane;

// 4096 characters of ten bits each at 115200 bit/s.
constexpr double kFrameLineSeconds = kFrameChars * 10 / 115200.0;

using bench::BenchPort;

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
        window->acquisition().timer().setEnabled(false);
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

// The screen's redraw (layer and traces, readouts on) on a display scaled by state.range(0) / 100,
// as the cycle redraws it: the layer from its cache, the traces set into the device pixels.
void redraw_at_ratio(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 100;
    Orvane& w = *scope->window;
    Screen screen(ratio);
    ScreenRenderer renderer;
    const ScreenLayer layer = w.screen_layer();
    const FrameRows rows = decode_frame(sim_frames(kFrameChars));
    const ScreenTraces traces = w.screen_traces();
    for (auto _ : state) {
        renderer.draw_layer(screen, layer);
        renderer.draw_traces(screen, rows, traces);
        benchmark::DoNotOptimize(screen.image().constBits());
    }
}

// Random samples over the whole range: the steepest and longest segments, most of them cut at
// the top or bottom of the screen. Several, so that no cache learns one.
std::vector<std::string> random_frames() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(0, 0xFFFF);
    std::vector<std::string> frames(16);
    char group[9];
    for (std::string& text : frames)
        for (int k = 0; k < kFramePairs; ++k) {
            std::snprintf(group, sizeof group, "%04X%04X", sample(random), sample(random));
            text += group;
        }
    return frames;
}

// The same steps as int_Greed and Plot_data, from the same inputs, with the reference drawing.
void int_Greed_reference(Orvane& w) {
    draw_layer_reference(w.screen, w.screen_layer());
}

void Plot_data_reference(Orvane& w, const std::string& text) {
    const Frame frame = decoded_frame(text, w.panel(), w.screen_traces());
    draw_traces_reference(w.screen, frame.rows, frame.traces);
}

void Timer1_Timer_reference(Orvane& w) {
    MSComm& port = w.acquisition().port();
    port.Output(std::string_view(&kFrameRequest, 1));
    int_Greed_reference(w);
    Plot_data_reference(w, port.Input());
}

// A frame text decoded and shown, as the cycle does once it has read it.
void plot_alt(benchmark::State& state, bool reference) {
    Orvane& w = *scope->window;
    Orvane::select(w.control<QRadioButton>("Mode_ALT"));
    const std::string text = sim_frames(kFrameChars);
    w.int_Greed();
    for (auto _ : state) {
        if (reference)
            Plot_data_reference(w, text);
        else
            w.show_frame(
                std::make_shared<const Frame>(decoded_frame(text, w.panel(), w.screen_traces())));
    }
    (void)w.screen.image();
}

void graticule(benchmark::State& state, bool reference) {
    Orvane& w = *scope->window;
    const int16_t was = w.Info_on;
    w.Info_on = state.range(0) != 0 ? kTrue : kFalse;
    for (auto _ : state) {
        if (reference)
            int_Greed_reference(w);
        else
            w.int_Greed();
    }
    (void)w.screen.image();
    w.Info_on = was;
}

void cycle(benchmark::State& state, bool reference) {
    Orvane& w = *scope->window;
    scope->port->reply = sim_frames(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        if (reference)
            Timer1_Timer_reference(w);
        else
            w.Timer1_Timer();
    }
    (void)w.screen.image();
}

void cycle_random(benchmark::State& state, bool reference) {
    Orvane& w = *scope->window;
    const std::vector<std::string> frames = random_frames();
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scope->port->reply = frames[next++ % frames.size()];
        state.ResumeTiming();
        if (reference)
            Timer1_Timer_reference(w);
        else
            w.Timer1_Timer();
    }
    (void)w.screen.image();
}

// The cycle with a reference, the math trace, averaging of 16 and persistence of 32 all on (or
// those of `which`), against the same reply as the plain cycle, so that the difference is what
// the overlays add; or, `drifting`, against the simulator's frames one after another, as a
// signal that moves on the screen lights new pixels each frame.
enum Overlay { kReference = 1, kMath = 2, kAverage = 4, kPersistence = 8, kEveryOverlay = 15 };

std::vector<std::string> successive_frames() {
    const sim::InstrumentState settings;
    std::vector<std::string> frames;
    for (uint64_t n = 0; n < 64; ++n)
        frames.push_back(sim::make_frame(settings, n));
    return frames;
}

void cycle_with_overlays(benchmark::State& state, int which, bool drifting) {
    Orvane& w = *scope->window;
    scope->port->reply = sim_frames(kFrameChars);
    const std::vector<std::string> frames =
        drifting ? successive_frames() : std::vector{scope->port->reply};
    WaveformSnapshot reference = w.waveform_snapshot();
    reference.Rx_data = sim_frames(2 * kFrameChars).substr(kFrameChars);
    if ((which & kReference) != 0)
        w.overlays().set_reference(reference, QStringLiteral("bench"));
    if ((which & kMath) != 0)
        w.overlays().set_math(MathOp::Ch1MinusCh2);
    if ((which & kAverage) != 0)
        w.overlays().set_average(16);
    if ((which & kPersistence) != 0)
        w.overlays().set_persistence(PersistenceDepth{32, false});
    // Full before timing starts: every cycle draws 32 persisted frames and averages 16.
    size_t next = 0;
    const auto one_cycle = [&] {
        if (drifting) {
            state.PauseTiming();
            scope->port->reply = frames[next++ % frames.size()];
            state.ResumeTiming();
        }
        w.Timer1_Timer();
    };
    for (int i = 0; i < 40; ++i)
        w.Timer1_Timer();
    for (auto _ : state)
        one_cycle();
    (void)w.screen.image();
    (void)w.overlays().choose(DisplayChoices{});
}

// What the trigger adds to each frame: its edge found in the frame's counts and both channels'
// rows moved onto the trigger column, over the simulator's frames one after another, each with
// its edge at another place (CH1 rising at 0 V, centre; each frame triggers). Decoded beforehand,
// as the cycle has decoded a frame before any stage takes it.
void trigger_stage(benchmark::State& state) {
    std::vector<FrameCounts> frames;
    for (const std::string& text : successive_frames())
        frames.push_back(decode_counts(text));
    std::vector<FrameRows> rows;
    for (const FrameCounts& counts : frames)
        rows.push_back(frame_rows(counts));
    PanelSettings panel;
    panel.Ch1_scale = panel.Ch2_scale = 0.02f;
    const TriggerSettings trigger;
    size_t next = 0;
    for (auto _ : state) {
        const size_t i = next++ % frames.size();
        AlignedFrame a = aligned_frame(frames[i], rows[i], trigger, panel);
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
}

// The plain cycle as a user pays for it: each reply a new frame from the simulator, whose drift
// moves the traces, so that every cycle erases and draws what the line changed. Hot, the caches
// hold what the last cycle left; `cold`, a working set larger than the last-level cache is
// written between cycles, as the rest of a busy machine leaves them in the second between two
// frames.
void cycle_new_frames(benchmark::State& state, bool cold) {
    Orvane& w = *scope->window;
    const std::vector<std::string> frames = successive_frames();
    std::vector<char> elsewhere(cold ? size_t{64} << 20 : 0);
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scope->port->reply = frames[next++ % frames.size()];
        for (size_t i = 0; i < elsewhere.size(); i += 64)
            ++elsewhere[i];
        benchmark::ClobberMemory();
        state.ResumeTiming();
        w.Timer1_Timer();
    }
    (void)w.screen.image();
    benchmark::DoNotOptimize(elsewhere.data());
}

// What no cycle that erases the last traces and draws the new ones can avoid with cold caches:
// the pixels the last frame's traces lit and those the new frame's light, each read and written
// once, column by column as the cycle goes, after the same 64 MB written elsewhere. The floor of
// the cold cycle, beside it.
void cold_pixels_floor(benchmark::State& state) {
    Orvane& w = *scope->window;
    const ScreenLayer layer = w.screen_layer();
    const ScreenTraces traces = w.screen_traces();
    ScreenTraces none = traces;
    none.mode = DisplayMode::None;
    ScreenRenderer renderer;
    const QImage bare = renderer.render(layer, std::string_view(), none).copy();
    const std::vector<std::string> frames = successive_frames();
    // Each frame's lit pixels, as offsets in the picture ordered column by column.
    std::vector<std::vector<qsizetype>> lit;
    const qsizetype stride = bare.bytesPerLine() / 4;
    for (const std::string& text : frames) {
        const QImage picture = renderer.render(layer, text, traces);
        std::vector<qsizetype>& offsets = lit.emplace_back();
        for (int x = 0; x < bare.width(); ++x)
            for (int y = 0; y < bare.height(); ++y)
                if (picture.pixel(x, y) != bare.pixel(x, y))
                    offsets.push_back(y * stride + x);
    }
    std::vector<std::vector<qsizetype>> touched(frames.size());
    for (size_t n = 0; n < frames.size(); ++n) {
        const auto& last = lit[(n + frames.size() - 1) % frames.size()];
        const auto column_first = [stride](qsizetype a, qsizetype b) {
            return std::pair(a % stride, a / stride) < std::pair(b % stride, b / stride);
        };
        std::set_union(last.begin(), last.end(), lit[n].begin(), lit[n].end(),
                       std::back_inserter(touched[n]), column_first);
    }
    QImage picture = bare.copy();
    QRgb* const bits = reinterpret_cast<QRgb*>(picture.bits());
    std::vector<char> elsewhere(size_t{64} << 20);
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < elsewhere.size(); i += 64)
            ++elsewhere[i];
        benchmark::ClobberMemory();
        state.ResumeTiming();
        for (const qsizetype offset : touched[next++ % touched.size()])
            bits[offset] ^= 1;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(elsewhere.data());
    benchmark::DoNotOptimize(bits);
}

// The cycle with the trigger on (CH1 rising through 0 V at the centre, every frame triggers),
// over new frames from the simulator; `masked`, each frame also held to a mask on CH1 made from
// the first, its band drawn under the traces: what the mask adds to the cycle.
void cycle_triggered(benchmark::State& state, bool masked) {
    Orvane& w = *scope->window;
    const std::vector<std::string> frames = successive_frames();
    w.set_trigger(TriggerSettings{});
    if (masked)
        w.frame_tools->set_mask(
            MaskChoice{decode_counts(frames[0]), w.panel(), "bench", 0.2, true, false, false});
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scope->port->reply = frames[next++ % frames.size()];
        state.ResumeTiming();
        w.Timer1_Timer();
    }
    (void)w.screen.image();
    if (masked && w.overlays().mask().counts().passed == 0)
        state.SkipWithError("no frame was held to the mask");
    w.frame_tools->set_mask(std::nullopt);
    w.set_trigger(std::nullopt);
}

// Not part of the budget: what showing the new picture adds to each cycle.
void cycle_and_repaint(benchmark::State& state) {
    Orvane& w = *scope->window;
    scope->port->reply = sim_frames(kFrameChars);
    for (auto _ : state) {
        w.Timer1_Timer();
        w.control<ScreenView>("screen")->repaint();
    }
}

// One pass of the measurement window's work: the frame in volts, then both channels measured.
void measurement_pass(benchmark::State& state) {
    const std::string frame = sim_frames(kFrameChars);
    for (auto _ : state) {
        const FrameSamples f = frame_samples(frame, 0.02f, 0.02f, 0.0002f);
        Measurements m1 = measure_channel(f.ch1, f.Tbase_scale);
        Measurements m2 = measure_channel(f.ch2, f.Tbase_scale);
        benchmark::DoNotOptimize(m1);
        benchmark::DoNotOptimize(m2);
    }
}

// The statistics of every measurement of both channels and the math trace taking one frame in,
// over every frame since a reset (state.range(0) 0) or over a window of that many frames, full
// before timing starts. The frames' measurements are made beforehand from the simulator's
// successive frames, so only the statistics are timed.
void statistics_pass(benchmark::State& state) {
    std::vector<std::array<Measurements, 3>> frames;
    for (const std::string& text : successive_frames()) {
        const FrameSamples f = frame_samples(text, 0.02f, 0.02f, 0.0002f);
        const MathSamples m = math_samples(f, MathOp::Ch1MinusCh2);
        frames.push_back({measure_channel(f.ch1, f.Tbase_scale),
                          measure_channel(f.ch2, f.Tbase_scale),
                          measure_volts(m.drawn_volts(), f.Tbase_scale, m.clipped)});
    }
    const auto window = static_cast<std::size_t>(state.range(0));
    FrameStatistics stats(window);
    size_t next = 0;
    const auto one_frame = [&] {
        const auto& f = frames[next++ % frames.size()];
        stats.add(f[0], f[1], &f[2]);
    };
    for (size_t i = 0; i < window; ++i)
        one_frame();
    for (auto _ : state)
        one_frame();
    benchmark::DoNotOptimize(stats.of(StatisticsTrace::Math, 0).summary());
}

// What the Measurements window pays once for each font of its values: shaping every run of three
// of their characters to show that their glyphs can be drawn without shaping.
void value_glyphs_check(benchmark::State& state) {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (auto _ : state) {
        const UnshapedGlyphs g = unshaped_glyphs(fixed);
        benchmark::DoNotOptimize(g.raw.isValid());
    }
}

// The bytes Export samples writes for one frame: the CSV (state.range(0) 0) or the sigrok
// session, deflated by libzip (1).
void export_samples(benchmark::State& state) {
    const FrameSamples f = frame_samples(sim_frames(kFrameChars), 0.02f, 0.02f, 0.0002f);
    const ExportHeader header{"COM1 (/dev/ttyUSB0)", "2026-12-24T19:39:00Z", "  1 V", "  1 V",
                              "10 mS"};
    const char* name = state.range(0) ? "scope.sr" : "scope.csv";
    for (auto _ : state) {
        SampleFile file = sample_file(name, f, header, 1'798'141'140);
        benchmark::DoNotOptimize(file);
    }
}

// One frame recorded into a folder: written whole and given a name no file has, in the one step
// that keeps two recorders apart. The reference writes the same file whole as Save does, under
// a name of its own, replacing whatever is there.
void record_frame(benchmark::State& state, bool reference) {
    QTemporaryDir dir;
    WaveformSnapshot s;
    s.panel = scope->window->panel();
    s.Rx_data = sim_frames(kFrameChars);
    FrameRecorder recorder(dir.path());
    int64_t ms = 1'798'141'140'123;
    for (auto _ : state) {
        ++ms;
        if (reference)
            benchmark::DoNotOptimize(write_file_replacing(
                dir.filePath(QString::number(ms) + ".txt"), waveform_file_text(s)));
        else
            benchmark::DoNotOptimize(recorder.record(s, ms));
    }
}

// One channel's spectrum from its volts.
void spectrum_pass(benchmark::State& state) {
    const FrameSamples f = frame_samples(sim_frames(kFrameChars), 0.02f, 0.02f, 0.0002f);
    for (auto _ : state) {
        Spectrum s = channel_spectrum(f.ch1, f.Tbase_scale);
        benchmark::DoNotOptimize(s);
    }
}

// One screen drawn from a waveform file's values without a window, as --render draws it: the
// layer with readouts on from the renderer kept for the batch, both traces; with state.range(0)
// also written as the PNG's bytes.
void render_file(benchmark::State& state) {
    WaveformSnapshot s;
    s.panel = scope->window->panel();
    s.options[1] = true; // ALT
    s.Vposch1 = 200;
    s.Vposch2 = 400;
    s.VScroll2 = 400;
    s.HScroll2 = 500;
    s.Info_on = true;
    s.Rx_data = sim_frames(kFrameChars);
    ScreenRenderer renderer;
    const bool png = state.range(0) != 0;
    for (auto _ : state) {
        QImage image = waveform_picture(renderer, s);
        if (png) {
            std::string bytes = png_bytes(image);
            benchmark::DoNotOptimize(bytes);
        }
        benchmark::DoNotOptimize(image);
    }
}

// The PNG of a screen, as the 8-bit palette it is written as and as the 32-bit picture it was
// written as before.
void png_of_screen(benchmark::State& state) {
    WaveformSnapshot s;
    s.panel = scope->window->panel();
    s.Info_on = true;
    s.Rx_data = sim_frames(kFrameChars);
    const QImage image = waveform_picture(s);
    const bool palette = state.range(0) != 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (palette)
            palette_image(image).save(&buffer, "PNG");
        else
            image.save(&buffer, "PNG");
        benchmark::DoNotOptimize(bytes);
    }
}

// The measurement, spectrum and XY windows open, following every frame.
FrameTools& open_windows() {
    Orvane& w = *scope->window;
    Orvane::select(w.control<QRadioButton>("Mode_ALT"));
    scope->port->reply = sim_frames(kFrameChars);
    FrameTools& tools = *w.frame_tools;
    tools.measurements->trigger();
    tools.spectrum->trigger();
    tools.xy->trigger();
    QApplication::processEvents();
    return tools;
}

void close_windows(FrameTools& tools) {
    tools.measurements_window()->close();
    tools.spectrum_window()->close();
    tools.xy_window()->close();
}

// The cycle while the three windows are open, each reply a new frame as the line gives them:
// the windows measure, transform and plot every one (the same frame again would cost them
// nothing, and flatter them). Their repaints wait for the event loop, as the screen's do.
void cycle_with_windows(benchmark::State& state) {
    FrameTools& tools = open_windows();
    const std::vector<std::string> frames = successive_frames();
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scope->port->reply = frames[next++ % frames.size()];
        state.ResumeTiming();
        scope->window->Timer1_Timer();
    }
    (void)scope->window->screen.image();
    close_windows(tools);
}

// What the three windows add to the cycle: bringing them up to date with the frame.
void windows_follow(benchmark::State& state) {
    FrameTools& tools = open_windows();
    scope->window->Timer1_Timer();
    for (auto _ : state)
        tools.frame_shown();
    close_windows(tools);
}

// The live cycle with the three windows open, each frame a new one as the instrument sends them,
// and the repaints it asks for done as the event loop does them.
void cycle_with_windows_new_frames(benchmark::State& state) {
    FrameTools& tools = open_windows();
    Orvane& w = *scope->window;
    const sim::InstrumentState settings;
    std::vector<std::string> frames;
    for (uint64_t n = 0; n < 16; ++n)
        frames.push_back(sim::make_frame(settings, n).substr(0, kFrameChars));
    std::size_t next = 0;
    for (auto _ : state) {
        scope->port->reply = frames[next++ % frames.size()];
        w.Timer1_Timer();
        QApplication::processEvents();
    }
    close_windows(tools);
}

// What a figure must stay under, in seconds, or relative to another figure.
struct Budget {
    const char* name;
    double seconds = 0;                // absolute, when > 0
    const char* relative_to = nullptr; // otherwise within `ratio` of this figure
    double ratio = 0;
    const char* relative_label = nullptr;
    double plus = 0; // seconds allowed over `ratio` times the other figure
};
constexpr double kCycleBudget = 100e-6;
const Budget kBudgets[] = {
    {"decode_frame", 20e-6},
    {"trigger_stage", 2e-6},
    // One frame into the statistics of every measurement, however many frames they are over.
    {"statistics/every_measurement/window:0", 1e-6},
    {"statistics/every_measurement/window:1000", 1e-6},
    {"statistics/every_measurement/window:100000", 1e-6},
    // The headline: a new frame each cycle, as the line gives them.
    {"Timer1_Timer/new_frames", kCycleBudget},
    // Caches emptied between cycles cost at most as much again.
    {"Timer1_Timer/new_frames/cold/iterations:300", 0, "Timer1_Timer/new_frames", 2.0,
     "hot caches"},
    {"Timer1_Timer/frame_chars:4096", kCycleBudget},
    // A mask held to each triggered frame, its band drawn, adds at most 30 us to the cycle.
    {"Timer1_Timer/new_frames/triggered/mask", 0, "Timer1_Timer/new_frames/triggered", 1.0,
     "trigger alone", 30e-6},
    // The analysis windows, following a new frame each cycle, add at most 100 us to it.
    {"Timer1_Timer/windows:3/new_frames", 0, "Timer1_Timer/new_frames", 1.0, "no windows", 100e-6},
    {"Timer1_Timer/frame_chars:40000", 0, "Timer1_Timer/frame_chars:4096", 1.10, "4096 chars"},
    {"Timer1_Timer/random_frames", 300e-6},
    // Reference, math, averaging of 16 and persistence of 32 add at most 100 us to the cycle.
    {"Timer1_Timer/overlays", 0, "Timer1_Timer/frame_chars:4096", 1.0, "no overlays", 100e-6},
    // A finer display costs more device pixels, not another way of drawing them.
    {"redraw/ratio_x100/200", 80e-6},
    {"redraw/ratio_x100/200", 0, "redraw/ratio_x100/100", 3.0, "ratio 1"},
};
// The program's drawing against the reference's in the same run: at least this many times faster.
const struct {
    const char* name;
    double speed_up;
} kSpeedUps[] = {{"Timer1_Timer/frame_chars:4096", 3.0}};

// The reference drawing's figures are named like the program's, with this in front.
constexpr const char* kReferencePrefix = "reference/";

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
        std::fprintf(out, "  %-36s %13s %9s %13s %8s\n", "", "program", "of line", "reference",
                     "ratio");
        for (const std::string& name : order_) {
            if (name.rfind(kReferencePrefix, 0) == 0)
                continue;
            const double s = medians_[name];
            std::fprintf(out, "  %-36s %10.1f us %8.4f %%", name.c_str(), s * 1e6,
                         100 * s / kFrameLineSeconds);
            if (auto ref = medians_.find(kReferencePrefix + name); ref != medians_.end())
                std::fprintf(out, " %10.1f us %7.1fx", ref->second * 1e6, ref->second / s);
            else
                std::fprintf(out, " %13s %8s", "", "");
            for (const Budget& b : kBudgets)
                if (name == b.name)
                    print_check(out, b, s);
            for (const auto& speed_up : kSpeedUps)
                if (name == speed_up.name)
                    print_speed_up(out, name, speed_up.speed_up);
            std::fputc('\n', out);
        }
        std::fprintf(out, "Budget: %s\n", all_met_ ? "met" : "MISSED");
    }

    bool all_met() const { return all_met_; }

  private:
    void print_check(std::FILE* out, const Budget& b, double s) {
        bool met = false;
        if (b.seconds > 0) {
            met = s <= b.seconds;
            std::fprintf(out, "   budget %.0f us: %s", b.seconds * 1e6, met ? "met" : "MISSED");
        } else if (auto it = medians_.find(b.relative_to); it != medians_.end()) {
            met = s <= it->second * b.ratio + b.plus;
            if (b.plus > 0)
                std::fprintf(out, "   %+.1f us on %s, budget %+.0f us: %s", (s - it->second) * 1e6,
                             b.relative_label, b.plus * 1e6, met ? "met" : "MISSED");
            else
                std::fprintf(out, "   %+.1f %% on %s, budget %+.0f %%: %s",
                             100 * (s / it->second - 1), b.relative_label, 100 * (b.ratio - 1),
                             met ? "met" : "MISSED");
        } else {
            return; // the reference was filtered out of this run
        }
        all_met_ = all_met_ && met;
    }

    void print_speed_up(std::FILE* out, const std::string& name, double wanted) {
        const auto ref = medians_.find(kReferencePrefix + name);
        if (ref == medians_.end())
            return; // the reference was filtered out of this run
        const bool met = ref->second >= medians_[name] * wanted;
        std::fprintf(out, "   at least %.0fx the reference: %s", wanted, met ? "met" : "MISSED");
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
    benchmark::RegisterBenchmark("trigger_stage", trigger_stage)->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer/new_frames", cycle_new_frames, false)->Unit(us);
    // Each cold cycle writes 64 MB first: a fixed count keeps the run short.
    benchmark::RegisterBenchmark("Timer1_Timer/new_frames/triggered", cycle_triggered, false)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer/new_frames/triggered/mask", cycle_triggered, true)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer/new_frames/cold", cycle_new_frames, true)
        ->Iterations(300)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer/new_frames/cold/floor", cold_pixels_floor)
        ->Iterations(300)
        ->Unit(us);
    // Each drawing figure twice, the reference first, so that they stand side by side.
    for (const bool reference : {true, false}) {
        const std::string prefix = reference ? kReferencePrefix : "";
        benchmark::RegisterBenchmark((prefix + "Plot_data/ALT").c_str(), plot_alt, reference)
            ->Unit(us);
        benchmark::RegisterBenchmark((prefix + "int_Greed").c_str(), graticule, reference)
            ->ArgName("readouts")
            ->Arg(1)
            ->Arg(0)
            ->Unit(us);
        benchmark::RegisterBenchmark((prefix + "Timer1_Timer").c_str(), cycle, reference)
            ->ArgName("frame_chars")
            ->Arg(0)
            ->Arg(kFrameChars)
            ->Arg(40000)
            ->Unit(us);
        benchmark::RegisterBenchmark((prefix + "Timer1_Timer/random_frames").c_str(), cycle_random,
                                     reference)
            ->Unit(us);
    }
    benchmark::RegisterBenchmark("Timer1_Timer/overlays", cycle_with_overlays, kEveryOverlay, false)
        ->Unit(us);
    // Not part of the budget: what each overlay adds alone, and all of them with a moving signal.
    for (const auto& [name, which] : {std::pair{"reference", kReference},
                                      {"math", kMath},
                                      {"average:16", kAverage},
                                      {"persistence:32", kPersistence}})
        benchmark::RegisterBenchmark((std::string("Timer1_Timer/overlays/") + name).c_str(),
                                     cycle_with_overlays, which, false)
            ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer/drifting/overlays", cycle_with_overlays,
                                 kEveryOverlay, true)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer+repaint", cycle_and_repaint)->Unit(us);
    benchmark::RegisterBenchmark("redraw/ratio_x100", redraw_at_ratio)
        ->Arg(100)
        ->Arg(125)
        ->Arg(150)
        ->Arg(175)
        ->Arg(200)
        ->Arg(300)
        ->Unit(us);
    benchmark::RegisterBenchmark("measure/both_channels", measurement_pass)->Unit(us);
    benchmark::RegisterBenchmark("measure/value_glyphs_check", value_glyphs_check)->Unit(us);
    benchmark::RegisterBenchmark("statistics/every_measurement", statistics_pass)
        ->ArgName("window")
        ->Arg(0)
        ->Arg(1000)
        ->Arg(static_cast<int64_t>(kMostStatisticsFrames))
        ->Unit(us);
    benchmark::RegisterBenchmark("spectrum/one_channel", spectrum_pass)->Unit(us);
    benchmark::RegisterBenchmark("export/samples", export_samples)
        ->ArgName("sr")
        ->Arg(0)
        ->Arg(1)
        ->Unit(us);
    for (const bool reference : {true, false})
        benchmark::RegisterBenchmark(
            ((reference ? kReferencePrefix : "") + std::string("record/frame")).c_str(),
            record_frame, reference)
            ->Unit(us);
    benchmark::RegisterBenchmark("render/waveform_file", render_file)
        ->ArgName("png")
        ->Arg(0)
        ->Arg(1)
        ->Unit(us);
    benchmark::RegisterBenchmark("png/screen", png_of_screen)
        ->ArgName("palette")
        ->Arg(0)
        ->Arg(1)
        ->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer/windows:3/new_frames", cycle_with_windows)->Unit(us);
    benchmark::RegisterBenchmark("frame_shown/windows:3", windows_follow)->Unit(us);
    benchmark::RegisterBenchmark("Timer1_Timer+repaint/windows:3/new_frames",
                                 cycle_with_windows_new_frames)
        ->Unit(us);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    scope = nullptr;
    return reporter.all_met() ? 0 : 1;
}
