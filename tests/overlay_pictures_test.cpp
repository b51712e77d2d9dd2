// The reference, math and persistence traces against pictures worked out here from what they
// mean: the graticule and every trace segment drawn one by one with a plain painter, in the
// colours and at the rows the tests compute themselves. Through the drawing in this process and
// through orvane --render.

#include "core/files/waveform_lines.h"
#include "core/frame/frame.h"
#include "core/panel/front_panel.h"
#include "core/panel/panel_selection.h"
#include "drawing/overlay_drawing.h"
#include "drawing/screen_renderer.h"
#include "drawing/waveform_screen.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/pixel_differences.h"
#include "support/row_name.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"
#include "window/screen_overlays.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

struct Segment {
    int x1, y1, x2, y2;
    QRgb colour;
};

// Black, the graticule of 10 x 8 divisions of 50 pixels from (7, 6) with its centre ticks every
// 10 pixels, then the segments in order.
QImage model_picture(const std::vector<Segment>& segments) {
    QImage image(517, 413, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(192, 192, 0));
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    for (int i = 0; i <= 8; ++i)
        p.drawLine(7, 6 + 50 * i, 506, 6 + 50 * i);
    for (int i = 0; i <= 10; ++i)
        p.drawLine(7 + 50 * i, 6, 7 + 50 * i, 405);
    for (int i = 0; i <= 50; ++i)
        p.drawLine(7 + 10 * i, 201, 7 + 10 * i, 211);
    for (int i = 0; i <= 40; ++i)
        p.drawLine(252, 6 + 10 * i, 262, 6 + 10 * i);
    for (const Segment& s : segments) {
        pen.setColor(QColor::fromRgb(s.colour));
        p.setPen(pen);
        p.drawLine(s.x1, s.y1, s.x2, s.y2);
    }
    return image;
}

// Sample k of each trace at x = k, from sample 3 on. The live traces go segment by segment,
// CH1's before CH2's; any other frame (a reference, a persisted one) CH1's whole trace first.
using Rows = std::array<int32_t, kFramePairs>;
void add_trace(std::vector<Segment>& to, const Rows& rows, int pos, QRgb colour) {
    for (std::size_t k = 4; k < kFramePairs; ++k) {
        const int x = static_cast<int>(k);
        to.push_back({x - 1, pos + rows[k - 1], x, pos + rows[k], colour});
    }
}

void add_frame(std::vector<Segment>& to, const std::string& frame, DisplayMode mode, int pos1,
               int pos2, QRgb c1, QRgb c2, bool live) {
    const FrameRows rows = decode_frame(frame);
    const bool ch1 = mode == DisplayMode::Ch1 || mode == DisplayMode::Alt;
    const bool ch2 = mode == DisplayMode::Ch2 || mode == DisplayMode::Alt;
    if (!live) {
        if (ch1)
            add_trace(to, rows.ch1, pos1, c1);
        if (ch2)
            add_trace(to, rows.ch2, pos2, c2);
        return;
    }
    for (std::size_t k = 4; k < kFramePairs; ++k) {
        const int x = static_cast<int>(k);
        if (ch1)
            to.push_back({x - 1, pos1 + rows.ch1[k - 1], x, pos1 + rows.ch1[k], c1});
        if (ch2)
            to.push_back({x - 1, pos2 + rows.ch2[k - 1], x, pos2 + rows.ch2[k], c2});
    }
}

void add_live(std::vector<Segment>& to, const std::string& frame, DisplayMode mode, int pos1,
              int pos2) {
    add_frame(to, frame, mode, pos1, pos2, qRgb(0, 255, 0), qRgb(255, 0, 0), true);
}

// The math trace worked out from the counts: volts per count 2.5 x 399 / 65536 x the channel's
// volts per unit, 0 V at raw 0x8000; drawn at CH1's scale, where 0 V lies 99.75 rows above
// CH1's position, held within the rows a channel reaches and then within the graticule (y 6 to
// 406) at CH1's position `pos1`.
Rows model_math_rows(const std::string& frame, const char* op, float s1, float s2, int pos1) {
    Rows rows{};
    for (std::size_t k = 0; k < kFramePairs; ++k) {
        const auto raw = [&](std::size_t at) {
            return std::stoi(frame.substr(8 * k + at, 4), nullptr, 16) - 32768;
        };
        const double v1 = raw(0) * 2.5 * 399 / 65536 * double{s1};
        const double v2 = raw(4) * 2.5 * 399 / 65536 * double{s2};
        const std::string o = op;
        const double v = o == "ch1+ch2"   ? v1 + v2
                         : o == "ch1-ch2" ? v1 - v2
                         : o == "ch2-ch1" ? v2 - v1
                         : o == "-ch1"    ? -v1
                                          : -v2;
        rows[k] = std::clamp(static_cast<int32_t>(std::nearbyint(
                                 std::clamp(-99.75 - v / double{s1}, -598.0, 399.0))),
                             6 - pos1, 406 - pos1);
    }
    return rows;
}

// A waveform file without readouts (the model has no text), at the given settings.
WaveformSnapshot file_of(std::string frame, DisplayMode mode, int pos1, int pos2, int vdiv1,
                         int vdiv2) {
    WaveformSnapshot s;
    const VdivRow& r1 = kVdivRows[static_cast<std::size_t>(vdiv1)];
    const VdivRow& r2 = kVdivRows[static_cast<std::size_t>(vdiv2)];
    s.panel = {"5",
               std::string(1, r1.ch1_cmd),
               std::string(1, r2.ch2_cmd),
               "U",
               "u",
               "=",
               std::string(r1.label),
               std::string(r2.label),
               "10 mS",
               r1.scale,
               r2.scale,
               0.0002f,
               0};
    s.options[kWaveformModeOptions + 0] = mode == DisplayMode::Ch1;
    s.options[kWaveformModeOptions + 1] = mode == DisplayMode::Alt;
    s.options[kWaveformModeOptions + 2] = mode == DisplayMode::Ch2;
    s.options[kWaveformTbaseOptions + kTime0010ms] = true;
    s.Vposch1 = static_cast<int16_t>(pos1);
    s.Vposch2 = static_cast<int16_t>(pos2);
    s.Info_on = false;
    s.Rx_data = std::move(frame);
    return s;
}

const std::string kLive = frame_text([](int k) { return sine(k, 97, 14000); },
                                     [](int k) { return (k - 3) % 80 < 30 ? 45000.0 : 21000.0; });
const std::string kOther = frame_text([](int k) { return 32768 + 90.0 * (k - 256); },
                                      [](int k) { return sine(k, 61, -9000); });

struct OverlayCase {
    const char* name;
    DisplayMode live_mode;
    int live_vdiv1, live_vdiv2;
    // The reference file, if any: its display mode and positions, which are not the live ones.
    std::optional<DisplayMode> reference_mode;
    int reference_pos1, reference_pos2;
    const char* math; // nullptr for none
};

const OverlayCase kOverlayCases[] = {
    {"ReferenceAlt", DisplayMode::Alt, kVdiv1000mv, kVdiv1000mv, DisplayMode::Alt, 150, 330,
     nullptr},
    // Only the channel its own file shows, at its own position.
    {"ReferenceCh2Only", DisplayMode::Alt, kVdiv1000mv, kVdiv1000mv, DisplayMode::Ch2, 150, 260,
     nullptr},
    // The live frame shows one channel; the reference still shows its own.
    {"ReferenceUnderCh1", DisplayMode::Ch1, kVdiv1000mv, kVdiv1000mv, DisplayMode::Alt, 210, 390,
     nullptr},
    // Each channel at its own volts/div: 1 V and 200 mV.
    {"MathSum", DisplayMode::Alt, kVdiv1000mv, 3, std::nullopt, 0, 0, "ch1+ch2"},
    {"MathDifference", DisplayMode::Alt, kVdiv1000mv, 3, std::nullopt, 0, 0, "ch1-ch2"},
    {"MathOtherDifference", DisplayMode::Alt, 4, kVdiv1000mv, std::nullopt, 0, 0, "ch2-ch1"},
    // At CH1's position even when CH1 itself is not shown.
    {"MathMinusCh1UnderCh2", DisplayMode::Ch2, kVdiv1000mv, kVdiv1000mv, std::nullopt, 0, 0,
     "-ch1"},
    // At 25 mV/div the trace goes beyond the graticule and runs along its edges.
    {"MathMinusCh2OffTheScreen", DisplayMode::Alt, 0, 7, std::nullopt, 0, 0, "-ch2"},
    {"ReferenceAndMath", DisplayMode::Alt, kVdiv1000mv, 2, DisplayMode::Alt, 120, 480, "ch1-ch2"},
};

void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlayPicture : public OrvaneFixture, public ::testing::WithParamInterface<OverlayCase> {};

// The same picture three ways: drawn here without a window, by --render, and by the window after
// loading the file with the same overlays chosen.
TEST_P(OverlayPicture, IsTheModelInProcessThroughRenderAndInTheWindow) {
    const OverlayCase& c = GetParam();
    constexpr int kPos1 = 230, kPos2 = 370;
    const WaveformSnapshot live =
        file_of(kLive, c.live_mode, kPos1, kPos2, c.live_vdiv1, c.live_vdiv2);
    std::vector<Segment> want;
    std::optional<WaveformSnapshot> reference;
    if (c.reference_mode) {
        // At 5 V and 25 mV: its scales change nothing of where its counts lie.
        reference = file_of(kOther, *c.reference_mode, c.reference_pos1, c.reference_pos2, 7, 0);
        add_frame(want, kOther, *c.reference_mode, c.reference_pos1, c.reference_pos2,
                  qRgb(0, 160, 255), qRgb(255, 176, 0), false);
    }
    add_live(want, kLive, c.live_mode, kPos1, kPos2);
    if (c.math) {
        const Rows rows =
            model_math_rows(kLive, c.math, live.panel.Ch1_scale, live.panel.Ch2_scale, kPos1);
        add_trace(want, rows, kPos1, qRgb(255, 0, 255));
    }
    const QImage model = model_picture(want);

    const std::optional<ReferenceTraces> ref =
        reference ? std::optional(reference_traces(*reference)) : std::nullopt;
    ScreenRenderer renderer;
    const QImage drawn = overlaid_picture(
        renderer, live, {ref ? &*ref : nullptr, c.math ? math_op_named(c.math) : std::nullopt});
    EXPECT_TRUE(drawn == model) << differences(drawn, model);

    put_file(dir.filePath("live.txt"), waveform_file_text(live));
    QStringList args{"--render", "live.txt", "--png", "live.png"};
    if (reference) {
        put_file(dir.filePath("ref.txt"), waveform_file_text(*reference));
        args << "--reference"
             << "ref.txt";
    }
    if (c.math)
        args << QStringLiteral("--math=%1").arg(c.math);
    const Finished r = run_orvane(dir.path(), args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const QImage rendered = QImage(dir.filePath("live.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(rendered == model) << differences(rendered, model);

    start();
    DisplayChoices choices;
    if (reference)
        choices.reference = path("ref.txt");
    choices.math = c.math ? math_op_named(c.math) : std::nullopt;
    ASSERT_EQ(window->overlays().choose(choices), "");
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("live.txt"));
    };
    window->Load_data_Click();
    ASSERT_TRUE(messages.empty()) << messages.front();
    const QImage& shown = window->screen.image();
    EXPECT_TRUE(shown == model) << differences(shown, model);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayPicture, ::testing::ValuesIn(kOverlayCases), RowName());

// Persistence over a run of frames, as the window draws each: the layer, the kept frames oldest
// first, the newest frame, which then joins them.
struct FrameRun {
    ScreenRenderer renderer;
    Screen screen;
    ScreenTraces traces{DisplayMode::Alt, 200, 400};

    void show(PersistenceTraces& p, const std::string& frame, const PersistenceKey& key = {}) {
        renderer.draw_layer(screen, ScreenLayer{});
        p.set_key(key);
        p.draw(renderer, screen, traces);
        const FrameRows rows = decode_frame(frame);
        renderer.draw_traces(screen, rows, traces);
        p.add(rows, traces);
    }
};

std::string shifted(int n) {
    return frame_text([n](int k) { return sine(k + 9 * n, 90, 12000); },
                      [n](int k) { return sine(k - 5 * n, 70, 7000); });
}

TEST(PersistencePicture, OlderFramesDimmerUnderTheNewest) {
    PersistenceTraces p(PersistenceDepth{3, false});
    FrameRun run;
    for (int n = 0; n < 5; ++n)
        run.show(p, shifted(n));
    // Of the five frames, the newest drawn live over the three before it; those at 45 %, 27.5 %
    // and 10 % of the channel's colour, each component to the nearest (25.5 to the even 26).
    const int green[] = {115, 70, 26};
    const int red[] = {115, 70, 26};
    std::vector<Segment> want;
    for (int age = 3; age >= 1; --age)
        add_frame(want, shifted(4 - age), DisplayMode::Alt, 200, 400, qRgb(0, green[age - 1], 0),
                  qRgb(red[age - 1], 0, 0), false);
    add_live(want, shifted(4), DisplayMode::Alt, 200, 400);
    const QImage& got = run.screen.image();
    EXPECT_TRUE(got == model_picture(want)) << differences(got, model_picture(want));

    // A trace moved: what was kept is of another picture and goes.
    PersistenceKey moved;
    moved.Vposch1 = 201;
    run.traces.Vposch1 = 201;
    run.show(p, shifted(5), moved);
    want.clear();
    add_live(want, shifted(5), DisplayMode::Alt, 201, 400);
    EXPECT_TRUE(run.screen.image() == model_picture(want))
        << differences(run.screen.image(), model_picture(want));
    EXPECT_EQ(p.frames(), 1);
    p.clear();
    EXPECT_EQ(p.frames(), 0);
}

TEST(PersistencePicture, KeptForEverAllAtOneBrightness) {
    PersistenceTraces p(PersistenceDepth{0, true});
    FrameRun run;
    for (int n = 0; n < 40; ++n)
        run.show(p, shifted(n));
    EXPECT_EQ(p.frames(), 40);
    std::vector<Segment> want;
    for (int n = 0; n < 39; ++n)
        add_frame(want, shifted(n), DisplayMode::Alt, 200, 400, qRgb(0, 64, 0), qRgb(64, 0, 0),
                  false);
    add_live(want, shifted(39), DisplayMode::Alt, 200, 400);
    EXPECT_TRUE(run.screen.image() == model_picture(want))
        << differences(run.screen.image(), model_picture(want));
}

} // namespace
} // namespace orvane::testing

namespace orvane::testing {
namespace {

// What the window draws under and over the live traces, cycle after cycle, on a screen of its
// own: as device pixels, or, where the screen's lines are logged, as lines through the painter.
struct OverlaidRun {
    ScreenRenderer renderer;
    Screen screen;
    ScreenOverlays overlays;
    std::vector<Screen::DrawnLine> lines;
    ScreenTraces traces;

    OverlaidRun(bool as_lines, DisplayMode mode, const std::string& reference_frame)
        : traces{mode, 200, 400} {
        if (as_lines)
            screen.line_log = &lines;
        const WaveformSnapshot reference =
            file_of(reference_frame, mode, 150, 330, kVdiv1000mv, kVdiv1000mv);
        overlays.set_reference(reference, QStringLiteral("ref"));
        overlays.set_persistence(PersistenceDepth{4, false});
    }
    void layer(qreal ratio) {
        screen.set_device_pixel_ratio(ratio);
        renderer.draw_layer(screen, ScreenLayer{});
    }
    void traces_and_overlays(const std::string& text) {
        const Frame frame = decoded_frame(text, PanelSettings{}, traces);
        overlays.draw_under(renderer, screen, traces, {});
        renderer.draw_traces(screen, frame.rows, traces);
        overlays.draw_over(renderer, screen, frame, true);
    }
};

// The view's copy of the screen, brought up to date where the screen says it changed.
void take_damage_into(QImage& shown, Screen& screen) {
    const QImage& now = screen.image();
    const QRect damage = screen.take_damage();
    if (shown.size() != now.size()) {
        EXPECT_EQ(damage, now.rect());
        shown = now.copy();
        return;
    }
    // In device pixels, as the damage is.
    for (int y = damage.top(); y <= damage.bottom(); ++y)
        for (int x = damage.left(); x <= damage.right(); ++x)
            shown.setPixel(x, y, now.pixel(x, y));
}

// Frames that keep close to a line, so that the traces cover little of the screen.
std::string gentle(int n) {
    return frame_text([n](int k) { return sine(k + 9 * n, 90, 1500); },
                      [n](int k) { return sine(k - 5 * n, 70, 900); });
}

struct OverlaidCase {
    const char* name;
    DisplayMode mode;
    std::string (*frame)(int);
    std::string reference;
};
const OverlaidCase kOverlaidCases[] = {
    {"BothChannels", DisplayMode::Alt, shifted, kOther},
    // The layer is then put back only where the traces were.
    {"OneChannelCoveringLittle", DisplayMode::Ch1, gentle, gentle(30)},
};

void PrintTo(const OverlaidCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlaysAsPixels : public ::testing::TestWithParam<OverlaidCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, OverlaysAsPixels, ::testing::ValuesIn(kOverlaidCases), RowName());

// Persisted frames and the reference, kept as the pixels they light, light exactly the pixels
// the painter draws for their lines at each scale, also once the scale changed under them; and
// what the screen says changed is all that changed, also where the view took the damage between
// the layer and the traces, so that the view never keeps a stale pixel.
TEST_P(OverlaysAsPixels, AreThePaintersLinesAtEveryScaleAndTellWhatChanged) {
    const OverlaidCase& c = GetParam();
    OverlaidRun pixels(false, c.mode, c.reference);
    OverlaidRun lines(true, c.mode, c.reference);
    QImage shown;
    for (int n = 0; n < 12; ++n) {
        const qreal ratio = n < 5 ? 1.0 : n < 9 ? 1.5 : 2.0;
        SCOPED_TRACE(::testing::Message() << "frame " << n << " at " << ratio);
        pixels.layer(ratio);
        if (n % 3 == 2)
            take_damage_into(shown, pixels.screen);
        pixels.traces_and_overlays(c.frame(n));
        lines.layer(ratio);
        lines.traces_and_overlays(c.frame(n));
        const QImage& got = pixels.screen.image();
        ASSERT_TRUE(got == lines.screen.image()) << differences(got, lines.screen.image());
        EXPECT_EQ(pixels.overlays.persisted(), std::min(n + 1, 4));
        take_damage_into(shown, pixels.screen);
        EXPECT_TRUE(shown == got) << differences(shown, got);
    }
}

} // namespace
} // namespace orvane::testing
