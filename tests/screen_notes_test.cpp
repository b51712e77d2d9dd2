// What the screen's view names over its picture: the overlays in their colours and a lost port.
// Only while there is something to name, and never inside the picture itself.

#include "core/analysis/measurements.h"
#include "core/analysis/stop_condition.h"
#include "core/frame/frame_samples.h"
#include "core/overlays/math_trace.h"
#include "drawing/overlay_drawing.h"
#include "drawing/screen_inputs.h"
#include "drawing/screen_notes.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/screen_view.h"

#include <QAction>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::testing {
namespace {

TEST(OverlayLegend, NamesWhatIsOnInTheColourItIsDrawnIn) {
    const ScreenTraces alt{DisplayMode::Alt, 200, 400};
    const ScreenTraces ch2{DisplayMode::Ch2, 200, 400};
    struct Case {
        const char* name;
        DisplayChoices choices;
        const ScreenTraces* reference;
        ScreenTraces live;
        std::vector<ScreenNote> want;
    };
    DisplayChoices everything;
    everything.math = MathOp::Ch1MinusCh2;
    everything.average = 16;
    everything.persistence = PersistenceDepth{8, false};
    DisplayChoices persistence_only;
    persistence_only.persistence = PersistenceDepth{0, true};
    const std::vector<Case> cases{
        {"nothing", {}, nullptr, alt, {}},
        {"reference of one channel", {}, &ch2, alt, {{"Ref CH2", kCh2ReferenceColour}}},
        {"everything",
         everything,
         &alt,
         alt,
         {{"Ref CH1", kCh1ReferenceColour},
          {"Ref CH2", kCh2ReferenceColour},
          {"Math CH1 - CH2", kMathColour},
          {"Average 16", kTextColour},
          {"Persistence", persisted_colour(kCh1Colour, 1, PersistenceDepth{8, false})}}},
        // Persistence keeps the channels the live traces show.
        {"persistence of CH2",
         persistence_only,
         nullptr,
         ch2,
         {{"Persistence", persisted_colour(kCh2Colour, 1, PersistenceDepth{0, true})}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlay_legend(c.choices, c.reference, c.live), c.want) << c.name;
    // Reference and persistence are told apart by hue, not only by how bright they are.
    for (const QRgb reference : {kCh1ReferenceColour, kCh2ReferenceColour})
        for (const QRgb channel : {kCh1Colour, kCh2Colour}) {
            const QRgb persisted = persisted_colour(channel, 1, PersistenceDepth{0, true});
            EXPECT_NE(QColor(reference).hue(), QColor(persisted).hue());
        }
}

TEST(MathRows, AreHeldWithinTheGraticuleAtCh1sPosition) {
    std::array<int32_t, kFramePairs> rows{};
    rows[0] = -598;
    rows[1] = 399;
    rows[2] = 0;
    rows[3] = -194; // the top line at position 200
    rows[4] = 206;  // the bottom line at position 200
    const auto held = rows_within_graticule(rows, 200);
    EXPECT_EQ(held[0] + 200, 6);
    EXPECT_EQ(held[1] + 200, 406);
    EXPECT_EQ(held[2], 0);
    EXPECT_EQ(held[3], -194);
    EXPECT_EQ(held[4], 206);
}

class ScreenNotesTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        port->received = frame_text([](int k) { return sine(k, 50.9, 9000); },
                                    [](int k) { return sine(k, 101.8, 4000); });
        window->Timer1_Timer();
        window->show();
    }

    // The view's inside as it is painted, in the picture's format.
    QImage view_picture() const {
        ScreenView* v = window->view();
        return v->grab(v->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage picture() const { return window->screen.image().convertToFormat(QImage::Format_RGB32); }

    // Every pixel where `a` and `b` differ lies inside `inside`; and some do.
    static void expect_differences_only_in(const QImage& a, const QImage& b, const QRect& inside,
                                           const char* what) {
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++differing;
                    EXPECT_TRUE(inside.contains(x, y)) << what << " at " << x << ", " << y;
                    if (!inside.contains(x, y))
                        return;
                }
        EXPECT_GT(differing, 20) << what;
    }
    static int pixels_of(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }
};

TEST_F(ScreenNotesTest, ALostPortIsNamedUnderTheTimeBaseWhileItIsGone) {
    const QImage shown = picture();
    ASSERT_EQ(view_picture(), shown) << "nothing over the picture while the port is there";

    port->vanish();
    const ScreenNotes& notes = window->view()->notes();
    EXPECT_EQ(notes.lost, "COM1: no connection");
    const QRect corner = screen_notes_rect(window->screen.font(), notes);
    // Right of the middle, under the readouts' first line, clear of the bottom line's readouts.
    EXPECT_GT(corner.left(), Screen::kWidth / 2);
    EXPECT_LE(corner.right(), 508);
    EXPECT_GT(corner.top(), 20);
    EXPECT_LT(corner.bottom(), 60);
    const QImage lost = view_picture();
    expect_differences_only_in(lost, shown, corner, "lost");
    EXPECT_GT(pixels_of(lost, kLostPortColour), 10);
    EXPECT_EQ(picture(), shown) << "the picture itself is left alone";

    window->look_for_lost_port();
    EXPECT_TRUE(port->is_open);
    EXPECT_TRUE(window->view()->notes().empty());
    EXPECT_EQ(view_picture(), picture());
}

TEST_F(ScreenNotesTest, TheLegendNamesTheOverlaysWhileAnyIsOn) {
    DisplayChoices math;
    math.math = MathOp::Ch1PlusCh2;
    ASSERT_EQ(window->overlays().choose(math), "");
    window->Timer1_Timer();
    const ScreenNotes& notes = window->view()->notes();
    ASSERT_EQ(notes.legend.size(), 1u);
    EXPECT_EQ(notes.legend[0].text, "Math CH1 + CH2");
    const QRect legend = screen_notes_rect(window->screen.font(), notes);
    EXPECT_LT(legend.right(), Screen::kWidth / 2);
    expect_differences_only_in(view_picture(), picture(), legend, "legend");
    EXPECT_GT(pixels_of(view_picture().copy(legend), kMathColour),
              pixels_of(picture().copy(legend), kMathColour));

    // Both at once, each in its place.
    port->vanish();
    const QRect both = screen_notes_rect(window->screen.font(), window->view()->notes());
    EXPECT_TRUE(both.contains(legend));
    EXPECT_GT(both.right(), Screen::kWidth / 2);

    window->look_for_lost_port();
    ASSERT_EQ(window->overlays().choose({}), "");
    window->Timer1_Timer();
    EXPECT_TRUE(window->view()->notes().empty());
    EXPECT_EQ(view_picture(), picture());
}

// Armed while AR runs, fired once a frame met a condition: on the screen, in the tooltips, on the
// run mode's buttons for a screen reader, and in the History's column.
TEST_F(ScreenNotesTest, StopConditionsSayWhenTheyAreArmedAndWhichOneStoppedTheRun) {
    KeptFrames* kept = window->frame_tools->kept_frames;
    const auto frame = [](double amplitude) {
        return frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                          [=](int k) { return sine(k, 101.8, amplitude / 2); });
    };
    const PanelSettings& p = window->panel();
    const double between =
        measure_channel(frame_samples(frame(8000), p.Ch1_scale, p.Ch2_scale, p.Tbase_scale).ch1,
                        p.Tbase_scale)
            .peak_to_peak;
    const std::string condition = "CH1.vpp>" + std::to_string(between);
    auto* ar = window->control<QRadioButton>("Auto_run");
    const auto says = [&](const std::string& text, QRgb colour) {
        const ScreenNote& note = window->view()->notes().stop;
        EXPECT_EQ(note.text, text);
        EXPECT_EQ(note.colour, colour);
        EXPECT_EQ(kept->stop_when_action->toolTip().toStdString(), text);
        EXPECT_EQ(ar->accessibleDescription().toStdString(), text);
        EXPECT_TRUE(window->view()->toolTip().contains(QString::fromStdString(text)));
    };

    kept->set_stop_conditions(
        {*parse_stop_condition(condition).condition, *parse_stop_condition("CH2<1 Hz").condition});
    says("Stop armed: " + condition + " + 1 more", kStopArmedColour);
    const QRect armed = screen_notes_rect(window->screen.font(), window->view()->notes());
    // Right-aligned to the graticule's right line, under the time base.
    EXPECT_GE(armed.right(), 500);
    EXPECT_LE(armed.right(), 508);
    EXPECT_GT(armed.top(), 20);
    expect_differences_only_in(view_picture(), picture(), armed, "armed");

    port->received = frame(4000);
    window->Timer1_Timer();
    EXPECT_TRUE(ar->isChecked());
    port->received = frame(16000);
    window->Timer1_Timer();
    ASSERT_FALSE(ar->isChecked());
    const HistoryModel& model = kept->history();
    const QString at = arrival_text(model.entry(0)->arrival_ms);
    says("Stopped by " + condition + " at " + at.toStdString(), kStopFiredColour);
    EXPECT_EQ(model.data(model.index(0, HistoryModel::StoppedBy), Qt::DisplayRole).toString(),
              QString::fromStdString(condition));

    // AR arms it again at once; cleared, nothing is said and nothing is drawn.
    ar->click();
    says("Stop armed: " + condition + " + 1 more", kStopArmedColour);
    kept->set_stop_conditions({});
    EXPECT_TRUE(window->view()->notes().empty());
    EXPECT_EQ(kept->stop_when_action->toolTip(),
              "Stop acquisition at a frame that meets a condition");
    EXPECT_EQ(ar->accessibleDescription(), "");
    EXPECT_EQ(view_picture(), picture());
}

} // namespace
} // namespace orvane::testing
