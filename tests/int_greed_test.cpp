// The redraw before each frame: the cursor measurements and their texts, what lands on the
// surface and where, and the click that shows or hides the readouts.

#include "core/panel/front_panel.h"
#include "core/panel/readouts.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "window/screen_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>

#include <optional>
#include <ostream>

namespace orvane::testing {
namespace {

// --- what int_Greed draws ---------------------------------------------------------------------

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kOlive = qRgb(192, 192, 0);
constexpr QRgb kGrey = qRgb(224, 224, 224);

class IntGreed : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
    }

    void cursors(int v1, int v2, int h1, int h2) {
        window->control<QScrollBar>("VScroll1")->setValue(v1);
        window->control<QScrollBar>("VScroll2")->setValue(v2);
        window->control<QScrollBar>("HScroll1")->setValue(h1);
        window->control<QScrollBar>("HScroll2")->setValue(h2);
    }

    void settings(std::size_t ch1_row, std::size_t ch2_row, std::size_t tbase_row) {
        // The names are literals, so their views end in a null.
        option(kVdivRows[ch1_row].ch1_name.data())->click();
        option(kVdivRows[ch2_row].ch2_name.data())->click();
        option(kTbaseRows[tbase_row].name.data())->click();
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& p : window->screen.printed())
            out.push_back(p.text);
        return out;
    }

    QRgb pixel(int x, int y) { return window->screen.image().pixel(x, y); }

    // The box around the text ink inside a region: text is the only grey that is not a cursor,
    // so the region is chosen clear of the cursor lines.
    QRect ink(const QRect& region) {
        const QImage& img = window->screen.image();
        QRect box;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (c != kBlack && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }
};

TEST_F(IntGreed, StartUpReadoutsAsDrawn) {
    window->int_Greed();
    const auto& printed = window->screen.printed();
    ASSERT_EQ(printed.size(), 6u);
    const std::vector<std::string> expected{
        "CH1:   1 V   CH2:   1 V", "H: 10 mS",  "dV1=  8  V", "dV2=  8  V",
        "dT=  0.1  S    ",         "F=  10  Hz"};
    EXPECT_EQ(texts(), expected);
    const std::vector<std::pair<int, int>> starts{{10, 10}, {420, 10}, {10, 385}, {130, 385}};
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(printed[i].x, starts[i].first) << printed[i].text;
        EXPECT_EQ(printed[i].y, starts[i].second) << printed[i].text;
    }
    // The frequency continues the time difference's line right where its text ends.
    const QFontMetrics metrics(window->screen.font(), &window->screen.image());
    EXPECT_EQ(printed[4].x, 260);
    EXPECT_EQ(printed[5].x,
              260 + metrics.horizontalAdvance(QString::fromStdString(printed[4].text)));
    EXPECT_EQ(printed[4].y, 385);
    EXPECT_EQ(printed[5].y, 385);
    EXPECT_EQ(window->readout.Meas_val, 10.0f);
    EXPECT_EQ(window->readout.Meas_int, 10000);
}

// Rows of the front-panel tables and the four cursor positions.
struct Panel {
    std::size_t ch1_row, ch2_row, tbase_row;
};
struct Cursors {
    int v1, v2, h1, h2;
};

struct ScreenCase {
    const char* name;
    Panel panel;
    Cursors at;
    std::vector<std::string> texts;
};

std::ostream& operator<<(std::ostream& os, const ScreenCase& c) {
    return os << c.name;
}

class IntGreedReadouts : public IntGreed, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(IntGreedReadouts, PrintsTheSettingsAndMeasurements) {
    const ScreenCase& c = GetParam();
    settings(c.panel.ch1_row, c.panel.ch2_row, c.panel.tbase_row);
    cursors(c.at.v1, c.at.v2, c.at.h1, c.at.h2);
    window->int_Greed();
    EXPECT_EQ(texts(), c.texts);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, IntGreedReadouts,
    ::testing::Values(
        ScreenCase{"EqualTimeCursors", {5, 5, 4}, {0, 400, 250, 250},
                   {"CH1:   1 V   CH2:   1 V", "H: 10 mS", "dV1=  8  V", "dV2=  8  V",
                    "dT=  0  S    ", "F= INF"}},
        ScreenCase{"OneUnitAt500us", {0, 7, 0}, {0, 3, 499, 500},
                   {"CH1: 25 mV   CH2:   5 V", "H: 500uS", "dV1=  0.0015  V", "dV2=  0.3  V",
                    "dT=  1E-05  S    ", "F=  100000  Hz"}},
        ScreenCase{"ThreeUnitsAt500us", {5, 5, 0}, {400, 0, 10, 7},
                   {"CH1:   1 V   CH2:   1 V", "H: 500uS", "dV1=  8  V", "dV2=  8  V",
                    "dT=  3E-05  S    ", "F=  33333.34  Hz"}},
        ScreenCase{"Difference123", {7, 0, 4}, {100, 223, 0, 123},
                   {"CH1:   5 V   CH2: 25 mV", "H: 10 mS", "dV1=  12.3  V", "dV2=  0.0615  V",
                    "dT=  0.0246  S    ", "F=  40.65  Hz"}},
        ScreenCase{"SlowestTimeBase", {2, 3, 8}, {0, 400, 0, 500},
                   {"CH1: 100mV   CH2: 200mV", "H: 200 mS", "dV1=  0.8  V", "dV2=  1.6  V",
                    "dT=  2  S    ", "F=  0.5  Hz"}}),
    RowName());
// clang-format on

TEST_F(IntGreed, TextSitsWhereItsPositionSays) {
    // Cursors kept off the text: horizontal ones mid-screen, vertical ones on the left edge.
    cursors(200, 200, 0, 0);
    window->int_Greed();
    const int line = QFontMetrics(window->screen.font(), &window->screen.image()).lineSpacing();
    struct Spot {
        const char* what;
        QRect region;
        QPoint top_left;
    };
    const Spot spots[] = {
        {"CH1 and CH2", QRect(8, 0, 400, 60), {10, 10}},
        {"H", QRect(415, 0, 102, 60), {420, 10}},
        {"dV1", QRect(8, 360, 112, 53), {10, 385}},
        {"dV2", QRect(120, 360, 135, 53), {130, 385}},
        {"dT and F", QRect(255, 360, 262, 53), {260, 385}},
    };
    for (const Spot& s : spots) {
        const QRect box = ink(s.region);
        ASSERT_FALSE(box.isNull()) << s.what;
        // The ink starts within a glyph's side bearing and internal leading of the position.
        EXPECT_GE(box.left(), s.top_left.x()) << s.what;
        EXPECT_LE(box.left(), s.top_left.x() + 2) << s.what;
        EXPECT_GE(box.top(), s.top_left.y()) << s.what;
        EXPECT_LE(box.top(), s.top_left.y() + 4) << s.what;
        EXPECT_LT(box.bottom(), s.top_left.y() + line) << s.what;
    }
    // The black point under each readout leaves no mark of its own.
    EXPECT_EQ(pixel(130, 385), kBlack);
}

TEST_F(IntGreed, WithoutReadoutsOnlyTheGraticuleIsDrawn) {
    window->Info_on = kFalse;
    window->int_Greed();
    EXPECT_TRUE(window->screen.printed().empty());
    const QImage& img = window->screen.image();
    int olive = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            ASSERT_TRUE(c == kBlack || c == kOlive) << x << "," << y;
            olive += c == kOlive;
        }
    // 9 lines of 500 pixels, 11 of 400, 51 ticks of 11, 41 of 11, less the crossings.
    EXPECT_GT(olive, 9000);
}

TEST_F(IntGreed, GraticuleLinesStopOneShortOfTheFarEdge) {
    window->Info_on = kFalse;
    window->int_Greed();
    struct Px {
        int x, y;
        QRgb colour;
    };
    // clang-format off
    const Px pixels[] = {
        // Corners: the horizontal lines end at x = 506, the vertical ones at y = 405.
        {7, 6, kOlive}, {506, 6, kOlive}, {507, 6, kOlive}, {507, 405, kOlive},
        {506, 406, kOlive}, {507, 406, kBlack},
        // Nothing outside the outer lines.
        {6, 6, kBlack}, {7, 5, kBlack}, {7, 407, kBlack}, {508, 100, kBlack},
        // Centre lines.
        {257, 100, kOlive}, {100, 206, kOlive},
        // A tick across the horizontal centre line spans y = 201 to 211.
        {17, 201, kOlive}, {17, 211, kOlive}, {17, 200, kBlack}, {17, 212, kBlack},
        // A tick across the vertical centre line spans x = 252 to 262.
        {252, 16, kOlive}, {262, 16, kOlive}, {251, 16, kBlack}, {263, 16, kBlack},
        // Between ticks.
        {18, 205, kBlack}, {253, 17, kBlack},
    };
    // clang-format on
    for (const Px& p : pixels)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(IntGreed, CursorsAreDashedAndTheGraticuleCoversThem) {
    cursors(0, 123, 0, 300);
    window->int_Greed();
    struct Px {
        int x, y;
        QRgb colour;
    };
    const Px pixels[] = {
        // VScroll1 on the top graticule line: only the dash ends outside it stay grey.
        {5, 6, kGrey},
        {6, 6, kGrey},
        {7, 6, kOlive},
        {506, 6, kOlive},
        {508, 6, kGrey},
        {509, 6, kGrey},
        {510, 6, kBlack},
        // VScroll2 at y = 129: dashes 5..9, 15..19, ..., gaps between, olive where a vertical
        // graticule line crosses a dash.
        {5, 129, kGrey},
        {9, 129, kGrey},
        {10, 129, kBlack},
        {14, 129, kBlack},
        {15, 129, kGrey},
        {57, 129, kOlive},
        {56, 129, kGrey},
        {509, 129, kGrey},
        {4, 129, kBlack},
        // HScroll1 on the left graticule line.
        {7, 5, kGrey},
        {7, 6, kOlive},
        {7, 406, kOlive},
        {7, 407, kGrey},
        {7, 409, kGrey},
        {7, 410, kBlack},
        // HScroll2 at x = 307, a graticule column, so only the ends beyond it show.
        {307, 5, kGrey},
        {307, 200, kOlive},
        {307, 406, kOlive},
        {307, 409, kGrey},
    };
    for (const Px& p : pixels)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;

    cursors(0, 400, 123, 500);
    window->int_Greed();
    // A vertical cursor off the graticule columns shows its gaps.
    EXPECT_EQ(pixel(130, 105), kGrey);  // dash 105..109
    EXPECT_EQ(pixel(130, 110), kBlack); // gap 110..114
    EXPECT_EQ(pixel(130, 156), kOlive); // graticule line over dash 155..159
}

// --- the click on the surface -----------------------------------------------------------------

struct ClickCase {
    const char* name;
    int before;
    int after;
};

class ScreenClick : public IntGreed, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ScreenClick, TogglesAnythingButTrueToTrue) {
    window->Info_on = static_cast<int16_t>(GetParam().before);
    window->screen_Click();
    EXPECT_EQ(window->Info_on, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Values, ScreenClick,
                         ::testing::Values(ClickCase{"TrueToFalse", kTrue, kFalse},
                                           ClickCase{"FalseToTrue", kFalse, kTrue},
                                           ClickCase{"OneToTrue", 1, kTrue},
                                           ClickCase{"MinusTwoToTrue", -2, kTrue}),
                         RowName());

TEST_F(IntGreed, ClickOnTheSurfaceRedrawsNothingUntilTheNextCycle) {
    window->int_Greed();
    const QImage before = window->screen.image().copy();
    const auto mouse = [this](QEvent::Type type) {
        const QPointF at(100, 100);
        QMouseEvent e(
            type, at, window->control<ScreenView>("screen")->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->control<ScreenView>("screen"), &e);
    };
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(window->Info_on, kFalse);
    EXPECT_EQ(window->screen.image(), before);
    EXPECT_EQ(window->screen.printed().size(), 6u);

    window->Single_swp_Click();
    EXPECT_TRUE(window->screen.printed().empty());
    EXPECT_NE(window->screen.image(), before);

    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    window->Single_swp_Click();
    EXPECT_EQ(window->screen.printed().size(), 6u);
}

// --- what a screen reader hears ---------------------------------------------------------------

// The descriptions are spelled anew only when what they say changed; each way it changes still
// reaches them: the readouts hidden and shown, a bar moved, a scale changed under the bars.
TEST_F(IntGreed, DescriptionsFollowTheReadoutsTheBarsAndTheScales) {
    auto* dv1 = window->control<QScrollBar>("VScroll1");
    const auto heard = [&] {
        return std::vector<QString>{
            window->control<ScreenView>("screen")->accessibleDescription(),
            dv1->accessibleDescription(),
            window->control<QScrollBar>("HScroll2")->accessibleDescription()};
    };
    window->int_Greed();
    const std::vector<QString> start = heard();
    ASSERT_TRUE(start[0].contains("dV1=")) << start[0].toStdString();

    window->screen_Click();
    window->int_Greed();
    EXPECT_TRUE(heard()[0].contains("Readouts hidden")) << heard()[0].toStdString();
    window->screen_Click();
    window->int_Greed();
    EXPECT_EQ(heard(), start);

    dv1->setValue(dv1->value() + 20);
    EXPECT_NE(heard()[1], start[1]);
    dv1->setValue(dv1->value() - 20);
    EXPECT_EQ(heard()[1], start[1]);

    option(kVdivRows[0].ch1_name.data())->click();
    option(kTbaseRows[0].name.data())->click();
    window->int_Greed();
    const std::vector<QString> rescaled = heard();
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_NE(rescaled[i], start[i]) << i;
    option(kVdivRows[kVdiv1000mv].ch1_name.data())->click();
    option(kTbaseRows[kTime0010ms].name.data())->click();
    window->int_Greed();
    EXPECT_EQ(heard(), start);
}

} // namespace
} // namespace orvane::testing
