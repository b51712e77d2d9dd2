// The screen at a device pixel ratio: at 1 every pixel as it has always been (pictures kept from
// before the screen could be drawn finer), at 1.5 and 2 the same logical picture with lines one
// device pixel wide and text at the device's resolution; and the window drawing at its own ratio.

#include "drawing/screen_renderer.h"
#include "instrument.h"
#include "support/orvane_fixture.h"
#include "support/pixel_differences.h"
#include "support/saved_pictures.h"
#include "window/screen_view.h"

#include <QApplication>
#include <QBackingStore>
#include <QFileInfo>
#include <QFontInfo>
#include <QPaintEvent>
#include <QPixmap>

#include <cmath>
#include <cstdio>

namespace orvane::testing {
namespace {

// CH1 flat at one value all along.
std::string flat_frame(int value) {
    std::string text;
    char group[9];
    for (int k = 0; k < kFramePairs; ++k) {
        std::snprintf(group, sizeof group, "%04X%04X", value, value);
        text += group;
    }
    return text;
}

ScreenTraces both_traces() {
    ScreenTraces t;
    t.mode = DisplayMode::Alt;
    t.Vposch1 = 200;
    t.Vposch2 = 400;
    return t;
}

QImage rgb32(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(ScreenAtRatioOne, EveryPixelIsAsBefore) {
    const struct {
        const char* name;
        const char* picture;
        ScreenLayer layer;
        bool needs_screen_font;
    } cases[] = {
        {"graticule and traces", "ratio1_traces.png", ScreenLayer{}, false},
        {"with cursors and readouts", "ratio1_readouts.png", saved_pictures_layer(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_screen_font && QFontInfo(screen_font()).family() != "Liberation Sans") {
            ADD_FAILURE() << "the screen's text needs fonts-liberation (scripts/install-deps.sh)";
            continue;
        }
        ScreenRenderer renderer;
        const QImage got = renderer.render(c.layer, saved_pictures_frame(), both_traces(), 1);
        const QImage want(saved_picture(c.picture));
        ASSERT_FALSE(want.isNull()) << c.picture;
        EXPECT_EQ(got.devicePixelRatio(), 1.0);
        EXPECT_TRUE(rgb32(got) == rgb32(want));
    }
}

struct Ratio {
    const char* name;
    qreal ratio;
};

class ScreenAtRatio : public ::testing::TestWithParam<Ratio> {};

INSTANTIATE_TEST_SUITE_P(Ratios, ScreenAtRatio,
                         ::testing::Values(Ratio{"One", 1.0}, Ratio{"OneAndAHalf", 1.5},
                                           Ratio{"Two", 2.0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The rows in `column` whose pixel is `colour`.
std::vector<int> rows_of(const QImage& image, int column, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(column, y) == colour)
            rows.push_back(y);
    return rows;
}

TEST_P(ScreenAtRatio, LinesAreOneDevicePixelWideAtTheirScaledPlace) {
    const qreal r = GetParam().ratio;
    const auto device = [r](int logical) { return static_cast<int>(std::floor(logical * r)); };
    ScreenTraces ch1_only;
    ch1_only.mode = DisplayMode::Ch1;
    ch1_only.Vposch1 = 300;
    const int row = ch1_only.Vposch1 + sample_row(0x8000); // between graticule lines
    ASSERT_NE((row - 6) % 10, 0);
    ScreenRenderer renderer;
    const QImage image = renderer.render(ScreenLayer{}, flat_frame(0x8000), ch1_only, r);
    EXPECT_EQ(image.size(), QSize(qRound(Screen::kWidth * r), qRound(Screen::kHeight * r)));
    EXPECT_EQ(image.devicePixelRatio(), r);

    // A flat trace is one device pixel high, wherever it is looked at.
    for (const int x : {10, 130, 333, 500}) {
        SCOPED_TRACE(x);
        const std::vector<int> trace = rows_of(image, device(x), kCh1Colour);
        ASSERT_EQ(trace.size(), 1u);
        EXPECT_NEAR(trace[0], row * r, 1);
    }
    // Its ends: the first segment starts at logical x 3, the last ends at 511.
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, device(row)) == kCh1Colour ||
            image.pixel(x, qRound(row * r)) == kCh1Colour) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    EXPECT_NEAR(first, 3 * r, 1);
    EXPECT_NEAR(last, 511 * r, 1);
    if (r == 2.0) {
        EXPECT_EQ(first, 6);
        EXPECT_EQ(last, 1022);
    }

    // A vertical graticule line (logical x 57) is one device pixel wide, a horizontal one
    // (logical y 56) one device pixel high.
    int wide = 0;
    for (int x = device(57) - 3; x <= device(57) + 3; ++x)
        wide += image.pixel(x, device(30)) == kGraticuleColour;
    EXPECT_EQ(wide, 1);
    EXPECT_EQ(rows_of(image, device(30), kGraticuleColour).size(), 9u); // the 8 divisions' lines
}

TEST_P(ScreenAtRatio, TextIsDrawnAtTheDeviceResolution) {
    const qreal r = GetParam().ratio;
    ScreenRenderer renderer;
    const QImage image =
        renderer.render(saved_pictures_layer(), saved_pictures_frame(), both_traces(), r);
    // The settings readout, top left: its ink is finer than a logical pixel wherever r > 1.
    const QRect text(qRound(10 * r), qRound(10 * r), qRound(200 * r), qRound(18 * r));
    int ink = 0, split_blocks = 0;
    for (int y = text.top(); y < text.bottom(); y += 2)
        for (int x = text.left(); x < text.right(); x += 2) {
            const QRgb a = image.pixel(x, y);
            ink += a != qRgb(0, 0, 0);
            split_blocks += a != image.pixel(x + 1, y) || a != image.pixel(x, y + 1);
        }
    EXPECT_GT(ink, 20);
    if (r == 2.0) {
        // An enlarged logical picture would be made of whole 2 x 2 blocks.
        EXPECT_GT(split_blocks, 20);
        const QImage enlarged =
            renderer.render(saved_pictures_layer(), saved_pictures_frame(), both_traces(), 1)
                .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_FALSE(rgb32(enlarged) == rgb32(image));
    }
}

TEST(ScreenMovedToAnotherRatio, KeepsWhatItShowsUntilTheNextRedrawWhichIsFiner) {
    Screen screen;
    screen.setForeColor(kCh1Colour);
    screen.Line(10, 100, 500, 100);
    screen.set_device_pixel_ratio(2);
    const QImage moved = screen.image();
    EXPECT_EQ(moved.size(), QSize(2 * Screen::kWidth, 2 * Screen::kHeight));
    EXPECT_EQ(moved.devicePixelRatio(), 2.0);
    EXPECT_EQ(moved.pixel(2 * 250, 2 * 100), kCh1Colour);
    // Drawn again, the same line is one device pixel high.
    screen.Cls();
    screen.Line(10, 100, 500, 100);
    EXPECT_EQ(rows_of(screen.image(), 2 * 250, kCh1Colour), std::vector<int>{200});
    screen.set_device_pixel_ratio(1);
    EXPECT_EQ(screen.image().size(), QSize(Screen::kWidth, Screen::kHeight));
}

// Runs at the ratio the test program was started with: 1 in the suite, and 1.5 and 2 again with
// QT_SCALE_FACTOR set (see tests/CMakeLists.txt).
using WindowAtItsRatio = OrvaneFixture;

TEST_F(WindowAtItsRatio, DrawsTheScreenAtTheWindowsRatioAndFitsASmallMonitor) {
    start();
    window->show();
    QApplication::processEvents();
    const qreal r = window->devicePixelRatioF();
    port->received = saved_pictures_frame();
    window->Single_swp_Click();
    QApplication::processEvents();

    const QImage& picture = window->screen.image();
    EXPECT_EQ(picture.devicePixelRatio(), r);
    EXPECT_EQ(picture.size(), QSize(qRound(Screen::kWidth * r), qRound(Screen::kHeight * r)));
    // What the window shows inside the screen's border is that picture, pixel for pixel.
    const QImage shown = window->control<ScreenView>("screen")->grab().toImage();
    const QRect inside = window->control<ScreenView>("screen")->contentsRect();
    const QRect device_inside(qRound(inside.x() * r), qRound(inside.y() * r), picture.width(),
                              picture.height());
    EXPECT_TRUE(rgb32(shown.copy(device_inside)) == rgb32(picture));

    // Up to 1.5 the window fits a 1280 x 1024 monitor in device pixels, with room for a title
    // bar and borders (at 2 it needs a larger one).
    const QSize device_size = window->grab().size();
    EXPECT_EQ(device_size, (QSizeF(window->size()) * r).toSize());
    if (r <= 1.5) {
        EXPECT_LE(device_size.width() + 16, 1280);
        EXPECT_LE(device_size.height() + 64, 1024);
    }
}

// The paint events of a widget and what each repainted.
class PaintLog : public QObject {
  public:
    explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
    std::vector<QRegion> regions;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// What the window last painted for the screen's picture, as it went to the window system: the
// pixels of the window's own buffer under the screen. grab() paints the whole widget anew, so
// only here does a repaint that left out a changed pixel show.
QImage painted_picture(ScreenView& view, QSize picture, qreal r) {
    const auto* buffer = dynamic_cast<const QImage*>(view.window()->backingStore()->paintDevice());
    if (!buffer)
        return {};
    const QPoint at = view.mapTo(view.window(), view.contentsRect().topLeft());
    return buffer->copy(QRect(QPoint(qRound(at.x() * r), qRound(at.y() * r)), picture));
}

// The box of the device pixels that differ between two pictures of the same size.
QRect box_of_change(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (p[x] != q[x])
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// The cycle runs every tick, but the screen is repainted only when its pixels changed, only
// inside its border, and then shows exactly the picture drawn: also where only the part that
// changed was repainted, as for the instrument's traces moving on. A reply the same as the last
// leaves the picture as it was; a changed one repaints the box of the pixels it changed and no
// more (widened to whole logical pixels, and one more each side where the ratio has a fraction).
TEST_F(WindowAtItsRatio, RepaintsTheScreenExactlyWhenItChanged) {
    start();
    window->show();
    settle();
    ScreenView& view = *window->control<ScreenView>("screen");
    PaintLog log(&view);
    const QRect inside = view.contentsRect();
    const sim::InstrumentState instrument;
    // Repainted: not at all, the box of what changed, or the whole picture (a layer drawn anew,
    // as the first cycle after the start draws it).
    enum Repaint { kNothing, kBox, kWhole };
    const struct {
        const char* name;
        std::string frame;
        Repaint repaint;
    } ticks[] = {
        {"a frame", saved_pictures_frame(), kWhole},
        {"the same frame", saved_pictures_frame(), kNothing},
        {"another frame", flat_frame(0x4000), kBox},
        {"it again", flat_frame(0x4000), kNothing},
        {"nothing on the line", "", kBox},
        {"nothing again (a port that is gone)", "", kNothing},
        {"nothing again", "", kNothing},
        {"the instrument's frame", sim::make_frame(instrument, 0), kBox},
        {"its next frame", sim::make_frame(instrument, 1), kBox},
        {"the one after", sim::make_frame(instrument, 2), kBox},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.name);
        log.regions.clear();
        const QImage before = window->screen.image().copy();
        port->received = t.frame;
        window->Timer1_Timer();
        settle();
        const bool changes = t.repaint != kNothing;
        ASSERT_EQ(log.regions.size(), changes ? 1u : 0u);
        const QRect changed = box_of_change(before, window->screen.image());
        EXPECT_EQ(changed.isEmpty(), !changes);
        if (changes) {
            EXPECT_TRUE(QRegion(inside).contains(log.regions[0].boundingRect()))
                << "the border was repainted with the traces";
            const qreal r = window->devicePixelRatioF();
            if (t.repaint == kBox)
                EXPECT_EQ(log.regions[0],
                          QRegion(ScreenView::logical_rect(changed, r, inside.topLeft()) & inside));
            else
                EXPECT_EQ(log.regions[0], QRegion(inside));
            const QImage shown = window->control<ScreenView>("screen")->grab().toImage();
            const QRect device_inside(qRound(inside.x() * r), qRound(inside.y() * r),
                                      window->screen.image().width(),
                                      window->screen.image().height());
            EXPECT_TRUE(rgb32(shown.copy(device_inside)) == rgb32(window->screen.image()));
            const QImage painted = painted_picture(view, window->screen.image().size(), r);
            ASSERT_FALSE(painted.isNull()) << "the window's buffer is not an image";
            EXPECT_TRUE(rgb32(painted) == rgb32(window->screen.image()))
                << differences(rgb32(painted), rgb32(window->screen.image()));
        }
    }
}

} // namespace
} // namespace orvane::testing
