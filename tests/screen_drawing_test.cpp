// The screen drawn without a window: the fast path against the reference drawing, pixel for
// pixel, over frames that stress it; the cached layer following each of its inputs; and the
// trace segments set without a painter against the painter itself.

#include "core/panel/front_panel.h"
#include "drawing/reference_drawing.h"
#include "drawing/screen_renderer.h"
#include "drawing/segment_raster.h"
#include "instrument.h"
#include "support/pixel_differences.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Rectangles in failure messages as a reader wants them; found next to QRect itself.
void PrintTo(const QRect& r, std::ostream* os);
void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace orvane::testing {
namespace {

// Trace rows run from sample_row(0xFFFF) to sample_row(0), offset by a position bar's range.
constexpr int kLowestRow = -598;
constexpr int kHighestRow = 399;
constexpr int kLowestPosition = 100;
constexpr int kHighestPosition = 500;

std::string random_frame(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, 0xFFFF);
    return frame_of([&](int) { return sample(random); }, [&](int) { return sample(random); });
}

std::string sim_frame(uint64_t n) {
    return sim::make_frame(sim::InstrumentState{}, n);
}

ScreenLayer layer_for(bool info_on, const Cursors& at, int ch1_row = kVdiv1000mv,
                      int ch2_row = kVdiv1000mv, int tbase_row = kTime0010ms) {
    PanelSettings panel;
    panel.Ch1_vdiv_str = kVdivRows[static_cast<size_t>(ch1_row)].label;
    panel.Ch1_scale = kVdivRows[static_cast<size_t>(ch1_row)].scale;
    panel.Ch2_vdiv_str = kVdivRows[static_cast<size_t>(ch2_row)].label;
    panel.Ch2_scale = kVdivRows[static_cast<size_t>(ch2_row)].scale;
    panel.Tbase_str = kTbaseRows[static_cast<size_t>(tbase_row)].label;
    panel.Tbase_scale = kTbaseRows[static_cast<size_t>(tbase_row)].scale;
    ScreenLayer layer;
    layer.Info_on = info_on;
    layer.cursors = at;
    ReadoutState state;
    layer.texts = readout_texts(panel, at, state);
    return layer;
}

ScreenLayer triggered(ScreenLayer layer, int level_y, int column, QRgb colour) {
    layer.trigger = TriggerMarkers{level_y, column, colour};
    return layer;
}

void expect_same_screen(Screen& got, Screen& want) {
    const QImage& a = got.image();
    const QImage& b = want.image();
    EXPECT_TRUE(a == b) << differences(a, b);
    ASSERT_EQ(got.printed().size(), want.printed().size());
    for (size_t i = 0; i < want.printed().size(); ++i) {
        EXPECT_EQ(got.printed()[i].text, want.printed()[i].text);
        EXPECT_EQ(got.printed()[i].x, want.printed()[i].x) << want.printed()[i].text;
        EXPECT_EQ(got.printed()[i].y, want.printed()[i].y) << want.printed()[i].text;
    }
    EXPECT_EQ(got.CurrentX, want.CurrentX);
    EXPECT_EQ(got.CurrentY, want.CurrentY);
    EXPECT_EQ(got.ForeColor(), want.ForeColor());
}

void draw_reference(Screen& screen, const ScreenLayer& layer, const std::string& text,
                    const ScreenTraces& traces, DrawnColumns columns = {}) {
    draw_layer_reference(screen, layer);
    draw_traces_reference(screen, decode_frame(text), traces, columns);
}

// --- the segments on their own ----------------------------------------------------------------

// The device pixel ratios Qt gives a window, at the usual display scales.
struct Ratio {
    const char* name;
    qreal ratio;
};

const Ratio kRatios[] = {{"One", 1.0},         {"OneAndAQuarter", 1.25},
                         {"OneAndAHalf", 1.5}, {"OneAndThreeQuarters", 1.75},
                         {"Two", 2.0},         {"Three", 3.0}};

class RasterStep : public ::testing::TestWithParam<Ratio> {};

INSTANTIATE_TEST_SUITE_P(Ratios, RasterStep, ::testing::ValuesIn(kRatios), RowName());

// Every segment the traces can draw, from any row to any row of the whole range, most of them
// cut at the top or the bottom of the screen: the painter's pixels exactly. Side by side, the
// segments start at every fraction of a device pixel the ratio gives.
TEST_P(RasterStep, EverySegmentTheTracesCanDrawSetsThePaintersPixels) {
    const qreal r = GetParam().ratio;
    const int lo = kLowestPosition + kLowestRow;
    const int hi = kHighestPosition + kHighestRow;
    Screen painted(r);
    QImage set(painted.image().size(), QImage::Format_RGB32);
    // Three logical columns apart, so that no segment touches another.
    constexpr int kPerPicture = Screen::kWidth / 3;
    std::vector<std::pair<int, int>> batch;
    int pictures_differing = 0;
    // One for all the segments, as the renderer keeps one: a shape worked out once serves every
    // later segment of that shape.
    SegmentRaster raster;
    const auto compare = [&] {
        painted.Cls();
        painted.setForeColor(qRgb(255, 255, 255));
        set.fill(Qt::black);
        const Pixels pixels = Pixels::of(set);
        for (size_t i = 0; i < batch.size(); ++i) {
            const int x = 3 * static_cast<int>(i);
            painted.Line(x, batch[i].first, x + 1, batch[i].second);
            raster.step(pixels, r, x, batch[i].first, batch[i].second, qRgb(255, 255, 255));
        }
        const QImage& want = painted.image();
        if (want != set && ++pictures_differing <= 5) {
            for (size_t i = 0; i < batch.size(); ++i) {
                const int x = 3 * static_cast<int>(i);
                const int from = std::max(0, static_cast<int>(x * r) - 1);
                const int to = std::min(want.width() - 1, static_cast<int>((x + 1) * r) + 1);
                for (int y = 0; y < want.height(); ++y)
                    for (int c = from; c <= to; ++c)
                        if (want.pixel(c, y) != set.pixel(c, y)) {
                            ADD_FAILURE()
                                << "segment " << batch[i].first << " to " << batch[i].second
                                << " at " << x << ": pixel " << c << "," << y;
                            y = want.height();
                            break;
                        }
            }
        }
        batch.clear();
    };
    for (int y1 = lo; y1 <= hi; ++y1)
        for (int y2 = lo; y2 <= hi; ++y2) {
            batch.emplace_back(y1, y2);
            if (batch.size() == kPerPicture)
                compare();
        }
    compare();
    EXPECT_EQ(pictures_differing, 0);
}

// --- whole screens ----------------------------------------------------------------------------

struct FrameCase {
    const char* name;
    std::string text;
    ScreenTraces traces;
    ScreenLayer layer;
    // A frame the trigger moved has samples only in these.
    DrawnColumns columns = {};
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c) {
    return os << c.name;
}

class FastScreen : public ::testing::TestWithParam<std::tuple<FrameCase, Ratio>> {};

// Drawn twice in a row on the same surface, as the cycle draws: the second time from the cache.
TEST_P(FastScreen, HasEveryPixelOfTheReferenceDrawing) {
    const FrameCase& c = std::get<0>(GetParam());
    const qreal r = std::get<1>(GetParam()).ratio;
    Screen want(r);
    draw_reference(want, c.layer, c.text, c.traces, c.columns);
    ScreenRenderer renderer;
    Screen got(r);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "layer drawn" : "layer cached");
        renderer.draw_layer(got, c.layer);
        renderer.draw_traces(got, decode_frame(c.text), c.traces, c.columns);
        expect_same_screen(got, want);
    }
    EXPECT_EQ(renderer.layer_draws(), 1);
}

const Cursors kStartCursors{0, 400, 0, 500};
const ScreenLayer kReadouts = layer_for(true, kStartCursors);
const ScreenLayer kNoReadouts = layer_for(false, kStartCursors);
const ScreenTraces kAlt{DisplayMode::Alt, 200, 400};

std::vector<FrameCase> frame_cases() {
    const std::string sim = sim_frame(3);
    const std::string ramp =
        frame_of([](int k) { return k * 128; }, [](int k) { return 65535 - k * 128; });
    // Full swings at every sample: the steepest segments there are, crossing at every column.
    const std::string zigzag = frame_of([](int k) { return k % 2 ? 0xFFFF : 0; },
                                        [](int k) { return k % 2 ? 0 : 0xFFFF; });
    const std::string crossing = frame_of([](int k) { return (k * 997) % 0x10000; },
                                          [](int k) { return (k * 1531 + 0x4000) % 0x10000; });
    // Mostly flat, with a few full swings cut off at the top and the bottom.
    const std::string spikes = frame_of([](int k) { return k % 50 == 7 ? 0xFFFF : 0x3333; },
                                        [](int k) { return k % 64 == 9 ? 0 : 0x3333; });
    std::vector<FrameCase> cases = {
        {"Simulator", sim, kAlt, kReadouts},
        {"SimulatorLaterFrame", sim_frame(17), kAlt, kReadouts},
        {"RandomFullRange", random_frame(1), kAlt, kReadouts},
        {"RandomFullRangeOtherSeed", random_frame(2), kAlt, kNoReadouts},
        {"CrossingSteep", crossing, kAlt, kReadouts},
        {"ZigzagFullSwings", zigzag, kAlt, kReadouts},
        {"PositionsLowest", random_frame(3), {DisplayMode::Alt, 100, 100}, kReadouts},
        {"PositionsHighest", random_frame(4), {DisplayMode::Alt, 500, 500}, kReadouts},
        {"PositionsOpposite", zigzag, {DisplayMode::Alt, 100, 500}, kReadouts},
        {"PositionsOppositeSwapped", zigzag, {DisplayMode::Alt, 500, 100}, kReadouts},
        {"SpikesCutAtTheEdges", spikes, {DisplayMode::Alt, 100, 500}, kReadouts},
        {"Empty", "", kAlt, kReadouts},
        {"Short4094", ramp.substr(0, 4094), kAlt, kReadouts},
        {"Long4098", ramp + "FFFF", kAlt, kReadouts},
        {"ModeCh1", crossing, {DisplayMode::Ch1, 200, 400}, kReadouts},
        {"ModeCh2", crossing, {DisplayMode::Ch2, 200, 400}, kReadouts},
        {"ModeNone", crossing, {DisplayMode::None, 200, 400}, kReadouts},
        {"ReadoutsOff", sim, kAlt, kNoReadouts},
        {"CursorsAtTheirLowEnds", sim, kAlt, layer_for(true, {0, 0, 0, 0})},
        {"CursorsAtTheirHighEnds", sim, kAlt, layer_for(true, {400, 400, 499, 500})},
        {"CursorsCrossed", crossing, kAlt, layer_for(true, {400, 0, 500, 0}, 7, 0, 0)},
        {"CursorsOnGraticuleLines", sim, kAlt, layer_for(true, {50, 200, 250, 300}, 0, 7, 8)},
        {"GarbageText", std::string(4096, 'G'), kAlt, kReadouts},
        // Moved by the trigger: its marks in the layer, no trace where there is no sample.
        {"TriggerMovedRight", sim, kAlt, triggered(kReadouts, 120, 257, kCh1Colour), {43, 511}},
        {"TriggerMovedLeft", zigzag, kAlt, triggered(kNoReadouts, 300, 7, kCh2Colour), {3, 300}},
        {"TriggerLevelOffTheTop",
         crossing,
         kAlt,
         triggered(kReadouts, -400, 507, kCh1Colour),
         {500, 511}},
        {"TriggerLevelOffTheBottom",
         spikes,
         kAlt,
         triggered(kReadouts, 900, 300, kCh2Colour),
         {3, 8}},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, FastScreen,
                         ::testing::Combine(::testing::ValuesIn(frame_cases()),
                                            ::testing::ValuesIn(kRatios)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_At" +
                                    std::get<1>(row.param).name;
                         });

class FastScreenFrameAfterFrame : public ::testing::TestWithParam<Ratio> {};

INSTANTIATE_TEST_SUITE_P(Ratios, FastScreenFrameAfterFrame, ::testing::ValuesIn(kRatios),
                         RowName());

// Each frame on the surface the one before left, as the cycle draws them: every pixel the last
// traces set is put back under the next, however steep, cut or far apart their segments were.
TEST_P(FastScreenFrameAfterFrame, EachRedrawIsTheReferenceDrawingOfItsFrame) {
    const qreal r = GetParam().ratio;
    ScreenRenderer renderer;
    Screen got(r);
    for (const FrameCase& c : frame_cases()) {
        SCOPED_TRACE(c.name);
        renderer.draw_layer(got, c.layer);
        renderer.draw_traces(got, decode_frame(c.text), c.traces, c.columns);
        Screen want(r);
        draw_reference(want, c.layer, c.text, c.traces, c.columns);
        expect_same_screen(got, want);
    }
}

// --- the cache --------------------------------------------------------------------------------

struct Change {
    const char* name;
    std::function<void(ScreenLayer&, ScreenTraces&, std::string&)> apply;
    bool redraws_layer; // whether the change is one the cached layer depends on
};

std::ostream& operator<<(std::ostream& os, const Change& c) {
    return os << c.name;
}

class LayerCache : public ::testing::TestWithParam<Change> {};

// A cycle on the starting inputs, then one with a single input changed, then back: each redraw
// shows exactly what the reference draws for its inputs, and the layer is drawn anew exactly when
// one of its own inputs changed.
TEST_P(LayerCache, TheScreenFollowsEachInputAtTheNextRedraw) {
    const Change& c = GetParam();
    ScreenLayer layer = kReadouts;
    ScreenTraces traces = kAlt;
    std::string text = sim_frame(5);
    ScreenRenderer renderer;
    Screen got;
    const auto redraw_and_compare = [&](const char* step) {
        SCOPED_TRACE(step);
        renderer.draw_layer(got, layer);
        renderer.draw_traces(got, decode_frame(text), traces);
        Screen want;
        draw_reference(want, layer, text, traces);
        expect_same_screen(got, want);
    };
    redraw_and_compare("before");
    const ScreenLayer before_layer = layer;
    const ScreenTraces before_traces = traces;
    const std::string before_text = text;
    c.apply(layer, traces, text);
    redraw_and_compare("changed");
    EXPECT_EQ(renderer.layer_draws(), c.redraws_layer ? 2 : 1);
    redraw_and_compare("changed, again");
    EXPECT_EQ(renderer.layer_draws(), c.redraws_layer ? 2 : 1);
    layer = before_layer;
    traces = before_traces;
    text = before_text;
    redraw_and_compare("back");
    EXPECT_EQ(renderer.layer_draws(), c.redraws_layer ? 3 : 1);
}

Cursors moved(Cursors at, int Cursors::*which, int to) {
    at.*which = to;
    return at;
}

std::vector<Change> changes() {
    using L = ScreenLayer;
    using T = ScreenTraces;
    using S = std::string;
    std::vector<Change> c = {
        {"InfoOff", [](L& l, T&, S&) { l.Info_on = false; }, true},
        {"Ch1Label", [](L& l, T&, S&) { l = layer_for(true, l.cursors, 0, kVdiv1000mv); }, true},
        {"Ch2Label", [](L& l, T&, S&) { l = layer_for(true, l.cursors, kVdiv1000mv, 7); }, true},
        {"TimeBase", [](L& l, T&, S&) { l = layer_for(true, l.cursors, 5, 5, 0); }, true},
        {"Measurement", [](L& l, T&, S&) { l.texts.dv1 = "dV1=  7  V"; }, true},
        {"Frequency", [](L& l, T&, S&) { l.texts.f = "F= INF"; }, true},
        {"ModeCh1", [](L&, T& t, S&) { t.mode = DisplayMode::Ch1; }, false},
        {"ModeCh2", [](L&, T& t, S&) { t.mode = DisplayMode::Ch2; }, false},
        {"ModeNone", [](L&, T& t, S&) { t.mode = DisplayMode::None; }, false},
        {"Vposch1", [](L&, T& t, S&) { t.Vposch1 = 100; }, false},
        {"Vposch2", [](L&, T& t, S&) { t.Vposch2 = 500; }, false},
        {"Frame", [](L&, T&, S& s) { s = random_frame(9); }, false},
        {"NoFrame", [](L&, T&, S& s) { s.clear(); }, false},
    };
    const struct {
        const char* name;
        int Cursors::*which;
        int to;
    } cursors[] = {{"VScroll1", &Cursors::VScroll1, 123},
                   {"VScroll2", &Cursors::VScroll2, 0},
                   {"HScroll1", &Cursors::HScroll1, 499},
                   {"HScroll2", &Cursors::HScroll2, 7}};
    for (const auto& m : cursors) {
        c.push_back({m.name,
                     [which = m.which, to = m.to](L& l, T&, S&) {
                         l = layer_for(true, moved(l.cursors, which, to));
                     },
                     true});
    }
    return c;
}

INSTANTIATE_TEST_SUITE_P(Inputs, LayerCache, ::testing::ValuesIn(changes()), RowName());

TEST(LayerCacheWithoutReadouts, CursorsAndTextsDrawNothingSoTheyKeepTheLayer) {
    ScreenRenderer renderer;
    Screen got;
    renderer.draw_layer(got, kNoReadouts);
    renderer.draw_layer(got, layer_for(false, {123, 45, 67, 89}, 0, 7, 0));
    EXPECT_EQ(renderer.layer_draws(), 1);
    Screen want;
    draw_layer_reference(want, kNoReadouts);
    expect_same_screen(got, want);
}

// Whatever else drew on the surface since, the next layer covers it whole.
TEST(LayerCacheOnAUsedSurface, TheLayerReplacesWhateverWasDrawn) {
    ScreenRenderer renderer;
    Screen got;
    renderer.draw_layer(got, kReadouts);
    got.setForeColor(qRgb(1, 2, 3));
    got.Line(0, 0, 516, 412);
    got.PSet(300, 300);
    got.Print("stray", true);
    renderer.draw_layer(got, kReadouts);
    Screen want;
    draw_layer_reference(want, kReadouts);
    expect_same_screen(got, want);
}

// The window moved to a screen of another scale: the layer kept at one ratio is no use at the
// next, and the traces noted in device pixels of the old picture must not be put back on the new.
TEST(LayerCacheAcrossRatios, EachRatioGetsItsOwnLayer) {
    ScreenRenderer renderer;
    Screen got;
    const std::string text = sim_frame(4);
    int draws = 0;
    for (const qreal r : {1.0, 1.5, 3.0, 1.0}) {
        SCOPED_TRACE(r);
        got.set_device_pixel_ratio(r);
        for (int round = 0; round < 2; ++round) {
            renderer.draw_layer(got, kReadouts);
            renderer.draw_traces(got, decode_frame(text), kAlt);
        }
        EXPECT_EQ(renderer.layer_draws(), ++draws);
        Screen want(r);
        draw_reference(want, kReadouts, text, kAlt);
        expect_same_screen(got, want);
    }
}

class ExtraTrace : public ::testing::TestWithParam<Ratio> {};

INSTANTIATE_TEST_SUITE_P(Ratios, ExtraTrace, ::testing::ValuesIn(kRatios), RowName());

// A further trace under the channels' is drawn as the painter draws its segments, and the next
// layer takes it away again with the channels' traces.
TEST_P(ExtraTrace, IsThePaintersLinesAndGoesWithTheNextLayer) {
    const qreal r = GetParam().ratio;
    const FrameRows extra = decode_frame(random_frame(11));
    const FrameRows rows = decode_frame(sim_frame(2));
    constexpr QRgb kExtraColour = qRgb(0, 128, 255);
    ScreenRenderer renderer;
    Screen got(r);
    renderer.draw_layer(got, kReadouts);
    renderer.draw_trace(got, extra.ch1, 300, kExtraColour);
    renderer.draw_traces(got, rows, kAlt);

    Screen want(r);
    draw_layer_reference(want, kReadouts);
    want.setForeColor(kExtraColour);
    for (int k = 4; k < kFramePairs; ++k)
        want.Line(k - 1, 300 + extra.ch1[static_cast<size_t>(k) - 1], k,
                  300 + extra.ch1[static_cast<size_t>(k)]);
    draw_traces_reference(want, rows, kAlt);
    expect_same_screen(got, want);

    renderer.draw_layer(got, kReadouts);
    renderer.draw_traces(got, rows, kAlt);
    Screen without(r);
    draw_reference(without, kReadouts, sim_frame(2), kAlt);
    expect_same_screen(got, without);
}

// --- what changed ------------------------------------------------------------------------------

// The bounding box of the pixels that differ.
QRect changed_box(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

struct Cycle {
    const char* name;
    ScreenLayer layer;
    std::string text;
    ScreenTraces traces;
};

class ScreenDamage : public ::testing::TestWithParam<Ratio> {};

INSTANTIATE_TEST_SUITE_P(Ratios, ScreenDamage, ::testing::ValuesIn(kRatios), RowName());

// Cycle after cycle, what the surface says changed since the view last took it is exactly the
// box of the pixels that differ from what the view then had: nothing for a screen that is the
// same again, however it was drawn. A change of the layer repaints it whole.
TEST_P(ScreenDamage, IsExactlyTheBoxOfThePixelsThatChanged) {
    const qreal r = GetParam().ratio;
    const std::string sim = sim_frame(3);
    const std::string other = sim_frame(4);
    // Samples that put both traces below the screen, wherever the frame has them.
    const std::string below = std::string(kFrameChars, '0');
    const std::string also_below = frame_of([](int k) { return k % 7; }, [](int) { return 1; });
    const ScreenTraces low{DisplayMode::Alt, 500, 500};
    // Flat traces, then one sample of CH1 a single row higher: the only pixels that change are
    // in the columns around that sample, one row above and below where the trace was.
    int higher = 0x8000;
    while (sample_row(static_cast<uint16_t>(higher)) == sample_row(0x8000))
        ++higher;
    const std::string flat = frame_of([](int) { return 0x8000; }, [](int) { return 0x4000; });
    const std::string bump = frame_of([higher](int k) { return k == 200 ? higher : 0x8000; },
                                      [](int) { return 0x4000; });
    const Cycle cycles[] = {
        {"the same frame", kReadouts, sim, kAlt},
        {"the next frame", kReadouts, other, kAlt},
        {"the same again", kReadouts, other, kAlt},
        {"CH1 alone", kReadouts, other, {DisplayMode::Ch1, 200, 400}},
        {"CH2 moved", kReadouts, other, {DisplayMode::Alt, 200, 300}},
        {"no traces", kReadouts, other, {DisplayMode::None, 200, 300}},
        {"no traces, another frame", kReadouts, sim, {DisplayMode::None, 200, 300}},
        {"both traces back", kReadouts, sim, kAlt},
        {"traces off the bottom", kReadouts, below, low},
        {"other samples, still off the bottom", kReadouts, also_below, low},
        {"no frame", kReadouts, "", kAlt},
        {"no frame again", kReadouts, "", kAlt},
        {"flat traces", kReadouts, flat, kAlt},
        {"one sample a row higher", kReadouts, bump, kAlt},
        {"flat again", kReadouts, flat, kAlt},
    };
    ScreenRenderer renderer;
    Screen screen(r);
    // The first layer is drawn by the painter: all of it.
    renderer.draw_layer(screen, kReadouts);
    renderer.draw_traces(screen, decode_frame(sim), kAlt);
    EXPECT_EQ(screen.take_damage(), screen.image().rect());
    QImage shown = screen.image().copy();
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.name);
        renderer.draw_layer(screen, c.layer);
        renderer.draw_traces(screen, decode_frame(c.text), c.traces);
        const QImage now = screen.image().copy();
        EXPECT_EQ(screen.take_damage(), changed_box(shown, now));
        shown = now;
    }
    // A new layer (a cursor moved): all of it.
    renderer.draw_layer(screen, layer_for(true, {10, 400, 0, 500}));
    renderer.draw_traces(screen, decode_frame(sim), kAlt);
    EXPECT_EQ(screen.take_damage(), screen.image().rect());
}

// The view took the damage between the layer and the traces (a repaint came between them): what
// it has not yet shown is still all told.
TEST(ScreenDamageTakenMidCycle, StillCoversWhatChangedSinceTheTake) {
    ScreenRenderer renderer;
    Screen screen;
    renderer.draw_layer(screen, kReadouts);
    renderer.draw_traces(screen, decode_frame(sim_frame(3)), kAlt);
    (void)screen.take_damage();
    renderer.draw_layer(screen, kReadouts);
    const QImage erased = screen.image().copy();
    (void)screen.take_damage();
    renderer.draw_traces(screen, decode_frame(sim_frame(4)), kAlt);
    const QRect box = changed_box(erased, screen.image());
    EXPECT_FALSE(box.isEmpty());
    EXPECT_TRUE(screen.take_damage().contains(box));
}

// --- the trigger -------------------------------------------------------------------------------

// A frame moved by the trigger leaves the columns it has no samples for as the layer drew them,
// and the marks point at the level's row from the right edge and at the column from the top.
TEST(TriggeredScreen, LeavesColumnsWithoutSamplesEmptyAndMarksLevelAndColumn) {
    const ScreenLayer layer = triggered(kReadouts, 230, 257, kCh2Colour);
    const DrawnColumns columns{100, 400};
    ScreenRenderer renderer;
    Screen got;
    renderer.draw_layer(got, layer);
    renderer.draw_traces(got, decode_frame(sim_frame(3)), kAlt, columns);
    Screen bare;
    draw_layer_reference(bare, layer);
    const QImage& a = got.image();
    const QImage& b = bare.image();
    int traced = 0;
    for (int x = 0; x < Screen::kWidth; ++x)
        for (int y = 0; y < Screen::kHeight; ++y) {
            if (x < columns.first || x > columns.last)
                ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
            else
                traced += a.pixel(x, y) == qRgb(0, 255, 0) || a.pixel(x, y) == qRgb(255, 0, 0);
        }
    EXPECT_GT(traced, columns.last - columns.first);
    for (const QPoint p : {QPoint(512, 230), QPoint(516, 226), QPoint(516, 234), QPoint(257, 4),
                           QPoint(253, 0), QPoint(261, 0)})
        EXPECT_EQ(b.pixel(p), kCh2Colour) << p.x() << "," << p.y();
    // Nothing past the triangles' edges.
    for (const QPoint p : {QPoint(511, 230), QPoint(516, 225), QPoint(257, 5), QPoint(252, 0)})
        EXPECT_NE(b.pixel(p), kCh2Colour) << p.x() << "," << p.y();
}

// --- pictures of their own --------------------------------------------------------------------

TEST(RenderedScreen, IsTheScreenAtRatioOneAndTheSameScreenFinerAtTwo) {
    ScreenRenderer renderer;
    const std::string text = sim_frame(1);
    const QImage one = renderer.render(kReadouts, text, kAlt);
    Screen want;
    draw_reference(want, kReadouts, text, kAlt);
    EXPECT_TRUE(one == want.image()) << differences(one, want.image());
    EXPECT_EQ(one.format(), QImage::Format_RGB32);

    const QImage two = renderer.render(kReadouts, text, kAlt, 2.0);
    EXPECT_EQ(two.size(), QSize(2 * Screen::kWidth, 2 * Screen::kHeight));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // The graticule's corner and a trace pixel land where twice the logical position says.
    EXPECT_EQ(two.pixel(2 * 7, 2 * 6), kGraticuleColour);
    int traces = 0;
    for (int y = 0; y < two.height(); ++y)
        traces += two.pixel(2 * 100, y) == kCh1Colour || two.pixel(2 * 100, y) == kCh2Colour;
    EXPECT_GT(traces, 0);
}

// A picture with `n` colours, each a run of pixels, the rest black.
QImage picture_of_colours(int n) {
    QImage image(Screen::kWidth, Screen::kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int i = 1; i < n; ++i)
        for (int x = 0; x < 7; ++x)
            image.setPixel((i * 7 + x) % Screen::kWidth, (i * 7 + x) / Screen::kWidth,
                           qRgb(i % 256, (i * 37) % 256, i / 256 + 1));
    return image;
}

// What a PNG of the screen decodes to: the pixels as drawn, whichever way they were written.
TEST(PngOfTheScreen, DecodesToThePixelsAsDrawnAsAPaletteWhenTheyAllowOne) {
    ScreenRenderer renderer;
    Screen fine(1.5);
    renderer.draw_layer(fine, kReadouts);
    renderer.draw_traces(fine, decode_frame(random_frame(5)), kAlt);
    const struct {
        const char* name;
        QImage picture;
        bool palette;
    } cases[] = {
        {"screen with readouts", renderer.render(kReadouts, sim_frame(1), kAlt), true},
        {"screen at 1.5", fine.image(), true},
        {"black", picture_of_colours(1), true},
        {"256 colours", picture_of_colours(256), true},
        {"257 colours", picture_of_colours(257), false},
        {"every colour a pixel", QImage(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture = c.picture;
        if (picture.isNull()) {
            picture = QImage(300, 200, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb(x % 256, y, x / 256));
        }
        const std::string png = png_bytes(picture);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                         static_cast<int>(png.size()), "PNG"));
        // The colour type in the header: 3 for a palette (or 0, grey, where the palette is
        // grey alone), 2 for red, green and blue in every pixel.
        ASSERT_GT(png.size(), 25u);
        const int colour_type = png[25];
        EXPECT_EQ(colour_type != 2, c.palette) << colour_type;
        EXPECT_EQ(decoded.dotsPerMeterX(), picture.dotsPerMeterX());
        const QImage rgb = decoded.convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(rgb == picture) << differences(rgb, picture);
    }
}

} // namespace
} // namespace orvane::testing
