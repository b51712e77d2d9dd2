// Decoding the frame text and drawing the traces.

#include "core/frame/frame.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"

#include <QRadioButton>
#include <QScrollBar>

#include <cmath>
#include <functional>

namespace orvane::testing {
namespace {

class PlotData : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        window->screen.line_log = &lines;
    }
    void TearDown() override { window->screen.line_log = nullptr; }
    // One cycle that reads `text`; only what is drawn after the readouts' redraw is kept.
    void plot(std::string text) {
        port->received = std::move(text);
        Acquisition& a = window->acquisition();
        const std::function<void()> redraw = a.between_request_and_read;
        a.between_request_and_read = [&] {
            redraw();
            lines.clear();
        };
        window->Timer1_Timer();
        a.between_request_and_read = redraw;
    }
    std::vector<Screen::DrawnLine> of_colour(QRgb c) const {
        std::vector<Screen::DrawnLine> out;
        for (const auto& l : lines)
            if (l.colour == c)
                out.push_back(l);
        return out;
    }
    std::vector<Screen::DrawnLine> lines;
};

constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);

TEST_F(PlotData, EachShownChannelIs508SegmentsFromX3ToX511InTheModesColours) {
    const std::string ramp =
        frame_of([](int k) { return k * 100; }, [](int k) { return 65535 - k * 100; });
    const struct {
        const char* mode;
        bool green;
        bool red;
    } modes[] = {{"Mode_ALT", true, true}, {"Mode_CH1", true, false}, {"Mode_CH2", false, true}};
    const struct {
        const char* name;
        std::string text;
    } texts[] = {{"full", ramp},
                 {"empty", ""},
                 {"short_4094", ramp.substr(0, 4094)},
                 {"long_4098", ramp + "FFFF"}};
    for (const auto& m : modes) {
        option(m.mode)->click();
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(m.mode) + " " + t.name);
            plot(t.text);
            const auto green = of_colour(kGreen);
            const auto red = of_colour(kRed);
            EXPECT_EQ(green.size(), m.green ? 508u : 0u);
            EXPECT_EQ(red.size(), m.red ? 508u : 0u);
            EXPECT_EQ(lines.size(), green.size() + red.size());
            for (const auto* trace : {&green, &red}) {
                for (size_t i = 0; i < trace->size(); ++i) {
                    ASSERT_EQ((*trace)[i].x1, static_cast<int>(i) + 3);
                    ASSERT_EQ((*trace)[i].x2, static_cast<int>(i) + 4);
                    if (i > 0) {
                        ASSERT_EQ((*trace)[i].y1, (*trace)[i - 1].y2);
                    }
                }
            }
            // With both shown, CH1's segment ending at k comes right before CH2's.
            if (m.green && m.red) {
                for (size_t i = 0; i + 1 < lines.size(); i += 2) {
                    ASSERT_EQ(lines[i].colour, kGreen);
                    ASSERT_EQ(lines[i + 1].colour, kRed);
                    ASSERT_EQ(lines[i].x2, lines[i + 1].x2);
                }
            }
        }
    }
}

TEST_F(PlotData, RowsAreOffsetByTheTracePositionBars) {
    plot("");
    // An empty text draws both channels flat at their position + 399.
    for (const auto& l : lines) {
        const int y = l.colour == kGreen ? 200 + 399 : 400 + 399;
        ASSERT_EQ(l.y1, y);
        ASSERT_EQ(l.y2, y);
    }
    const std::string f = frame_of([](int k) { return k * 64; }, [](int) { return 0x8000; });
    plot(f);
    const auto before_green = of_colour(kGreen);
    const auto before_red = of_colour(kRed);
    window->control<QScrollBar>("Vposch1")->setValue(210);
    plot(f);
    const auto after_green = of_colour(kGreen);
    const auto after_red = of_colour(kRed);
    ASSERT_EQ(after_green.size(), before_green.size());
    for (size_t i = 0; i < after_green.size(); ++i) {
        EXPECT_EQ(after_green[i].y1, before_green[i].y1 + 10);
        EXPECT_EQ(after_green[i].y2, before_green[i].y2 + 10);
    }
    EXPECT_EQ(after_red, before_red);
    // 0x8000 at position 400 is row -100.
    EXPECT_EQ(after_red.front().y1, 300);
}

TEST_F(PlotData, OnlyPairThreeOnwardsReachTheScreen) {
    const std::string base = frame_of([](int) { return 0x3333; }, [](int) { return 0x3333; });
    plot(base);
    const auto reference = lines;
    std::string first_three = base;
    first_three.replace(0, 24, std::string(24, 'F'));
    plot(first_three);
    EXPECT_EQ(lines, reference);

    std::string pair_three = base;
    pair_three.replace(24, 8, "66666666");
    plot(pair_three);
    ASSERT_EQ(lines.size(), reference.size());
    // Only the start of the first segment of each channel moved.
    EXPECT_EQ(lines[0].y1, 200 + 0);
    EXPECT_EQ(lines[1].y1, 400 + 0);
    for (size_t i = 2; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], reference[i]);
    EXPECT_EQ(lines[0].y2, reference[0].y2);
}

TEST_F(PlotData, TheTracesLandOnThePixelsTheirRowsNameAndCh2CoversCh1) {
    // CH1 at 200 + 200, CH2 at 400 - 100.
    plot(frame_of([](int) { return 0x3333; }, [](int) { return 0x8000; }));
    const QImage& apart = window->screen.image();
    EXPECT_EQ(apart.pixel(100, 400), kGreen);
    EXPECT_EQ(apart.pixel(100, 300), kRed);
    EXPECT_EQ(apart.pixel(3, 400), kGreen);
    EXPECT_EQ(apart.pixel(511, 300), kRed);
    EXPECT_EQ(apart.pixel(2, 400) & 0xFFFFFFu, 0u);
    EXPECT_EQ(apart.pixel(100, 399) & 0xFFFFFFu, 0u);

    // Both on row 400: each CH2 segment is drawn after the CH1 one ending at the same sample.
    plot(frame_of([](int) { return 0x3333; }, [](int) { return 0x6666; }));
    const QImage& crossed = window->screen.image();
    for (int x : {3, 100, 511})
        EXPECT_EQ(crossed.pixel(x, 400), kRed) << x;
}

TEST_F(PlotData, KeepsTheFrameItDrewWithWhatItWasDrawnWith) {
    const std::string text = frame_of([](int k) { return k; }, [](int k) { return 0x6666 + k; });
    option("Mode_CH2")->click();
    window->control<QScrollBar>("Vposch1")->setValue(300);
    plot(text);
    const Frame& f = window->shown_frame();
    EXPECT_EQ(f.Rx_data, text);
    EXPECT_TRUE(f.raw.whole);
    EXPECT_EQ(f.raw.ch1[511], 511);
    EXPECT_EQ(f.raw.ch2[511], 0x6666 + 511);
    EXPECT_EQ(f.rows.ch1[511], sample_row(511));
    EXPECT_EQ(f.rows.ch2[511], sample_row(0x6666 + 511));
    EXPECT_EQ(f.traces, (ScreenTraces{DisplayMode::Ch2, 300,
                                      window->control<QScrollBar>("Vposch2")->value()}));
    EXPECT_EQ(f.panel, window->panel());
    EXPECT_TRUE(f.source.isEmpty());

    // A reply cut short or garbled is drawn all the same, but is no whole frame.
    for (const std::string& bad : {text.substr(0, 4095), "G" + text.substr(1)}) {
        plot(bad);
        EXPECT_FALSE(window->shown_frame().raw.whole);
    }
    plot(text + "tail");
    EXPECT_TRUE(window->shown_frame().raw.whole);
}

} // namespace
} // namespace orvane::testing
