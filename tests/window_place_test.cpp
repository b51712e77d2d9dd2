// Where the windows beside the main one open: wholly on the main window's screen, and over
// neither the main window nor each other where the screen has room, at the scales a 1280 x 1024
// screen is used at (its free area in logical pixels: 1280 x 1024, 853 x 682, 640 x 512).

#include "window/window_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// The main window's frame, title bar included, at the top left where a window manager puts it.
constexpr QRect kMain(0, 0, 678, 509);
constexpr QRect kMeasurements(686, 0, 360, 330);
constexpr QRect kSpectrum(686, 338, 540, 380);

TEST(ToolWindowPlace, ClearOfTheMainWindowAndTheOthersWhereThereIsRoomAndAlwaysOnTheScreen) {
    const struct {
        const char* name;
        QRect screen;
        QRect main;
        QSize size;
        std::vector<QRect> taken;
        QPoint want;
        bool clear; // over nothing: neither the main window nor another
    } rows[] = {
        // Scale 1.
        {"right of it, level with its top",
         {0, 0, 1280, 1024},
         kMain,
         {360, 330},
         {},
         {686, 0},
         true},
        {"under the one already beside it",
         {0, 0, 1280, 1024},
         kMain,
         {540, 380},
         {kMeasurements},
         {686, 338},
         true},
        {"the right side full: under the main window, on its left",
         {0, 0, 1280, 1024},
         kMain,
         {420, 460},
         {kMeasurements, kSpectrum},
         {0, 564},
         true},
        {"left of it when the right is short",
         {0, 0, 1280, 1024},
         {700, 50, 560, 510},
         {360, 330},
         {},
         {332, 50},
         true},
        {"too wide for either side: below it",
         {0, 0, 1280, 1024},
         kMain,
         {995, 500},
         {},
         {0, 517},
         true},
        {"a second screen, right of the first",
         {1280, 24, 1920, 1056},
         {1300, 40, 678, 509},
         {360, 330},
         {},
         {1986, 40},
         true},
        {"larger than the screen: its title bar on it",
         {0, 0, 1280, 1024},
         kMain,
         {1400, 1100},
         {},
         {0, 0},
         false},
        {"centred with no room on any side: the corner the other window left free",
         {0, 0, 1280, 1024},
         {303, 271, 678, 485},
         {576, 382},
         {{0, 0, 539, 390}},
         {704, 0},
         false},
        // Scale 1.5: no side has room; the corner that leaves most of the main window in view.
        {"1.5: in the corner under its right edge",
         {0, 0, 853, 682},
         kMain,
         {360, 330},
         {},
         {493, 352},
         false},
        {"1.5: the main window on the right: the corner under its left edge",
         {0, 0, 853, 682},
         {175, 0, 678, 509},
         {360, 330},
         {},
         {0, 352},
         false},
        {"1.5: the History, narrowed to the screen",
         {0, 0, 853, 682},
         kMain,
         {760, 500},
         {},
         {93, 182},
         false},
        // Scale 2: the main window is wider than the screen.
        {"2: under it, as high as the screen lets it be",
         {0, 0, 640, 512},
         kMain,
         {360, 330},
         {},
         {0, 182},
         false},
        {"2: the main window fitted to the screen",
         {0, 0, 640, 512},
         {0, 0, 640, 512},
         {360, 330},
         {},
         {280, 0},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = place_tool_window(row.main, row.size, row.screen, row.taken);
        EXPECT_EQ(at, row.want);
        const QRect frame(at, row.size);
        if (row.size.width() <= row.screen.width() && row.size.height() <= row.screen.height()) {
            EXPECT_TRUE(row.screen.contains(frame));
        }
        bool over = frame.intersects(row.main);
        for (const QRect& t : row.taken)
            over |= frame.intersects(t);
        EXPECT_EQ(!over, row.clear);
    }
}

TEST(ToolWindowPlace, GivesUpWidthRatherThanCoverTheMainWindowDownToAReadableOne) {
    const QRect screen(0, 0, 1280, 1024);
    const struct {
        QRect main;
        int width, want;
    } rows[] = {
        {{100, 50, 690, 510}, 360, 360},     // fits to the right
        {QRect(0, 0, 674, 460), 620, 598},   // 598 free to the right
        {QRect(600, 0, 560, 460), 620, 592}, // more room to the left
        {QRect(200, 0, 900, 460), 620, 620}, // 172 and 192: too narrow to read, left as it is
    };
    for (const auto& row : rows) {
        EXPECT_EQ(width_beside(row.main, row.width, screen, 400), row.want) << row.main.left();
        const QSize fitted(row.want, 560);
        if (row.want < row.width) { // then it stands clear of the main window
            EXPECT_FALSE(
                QRect(place_tool_window(row.main, fitted, screen), fitted).intersects(row.main));
        }
    }
}

TEST(ToolWindowPlace, AWindowLeftOffTheScreenComesBackOntoIt) {
    // A screen that does not start at 0, 0 (a second monitor, a panel on the left).
    EXPECT_EQ(clamp_to(QRect(-200, 2000, 300, 200), QRect(1280, 24, 1920, 1056)),
              QPoint(1280, 880));
    // Low on the screen: lifted to end at its bottom.
    EXPECT_EQ(clamp_to(QRect(740, 900, 540, 420), QRect(0, 0, 1280, 1024)), QPoint(740, 604));
}

// The main window's inside where its frame does not fit: a scroll bar along each side the
// controls overrun, and one bar can make the other side overrun.
TEST(MainWindowFit, TheInsideTakesWhatTheScreenHasWithRoomForEachScrollBarItNeeds) {
    const QSize content(674, 481);
    const QSize margins(4, 28);
    const int bar = 15;
    const struct {
        const char* name;
        QSize available;
        QSize want;
    } rows[] = {
        {"scale 1: its own size", {1280, 984}, content},
        {"scale 1.5: its own size", {853, 656}, content},
        {"exactly its size with the frame", {678, 509}, content},
        {"scale 2: both ways, each with its bar", {640, 492}, {636, 464}},
        {"too wide only: a bar below it", {640, 600}, {636, 496}},
        {"too high only: a bar at its right", {720, 492}, {689, 464}},
        {"too wide, and the bar below makes it too high", {640, 515}, {636, 487}},
        {"too high, and the bar at the right makes it too wide", {685, 492}, {681, 464}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(scrolled_size(content, margins, row.available, bar), row.want) << row.name;
}

// A 1280 x 1024 screen with a 40 px panel: 1280 x 984 free, in logical pixels at each scale.
TEST(MainWindowFit, SaysWhatIsCutOffAndTheScaleAtWhichItFits) {
    const QSize frame(678, 509);
    const struct {
        const char* name;
        QSize available;
        double scale, factor;
        std::string want;
    } rows[] = {
        {"scale 1", {1280, 984}, 1, 1, ""},
        {"scale 1.5", {853, 656}, 1.5, 1.5, ""},
        {"scale 2",
         {640, 492},
         2,
         2,
         "At the display scale 2 the main window needs 1356 x 1018 pixels and the screen has "
         "1280 x 984 free: its right and bottom edges are reached with scroll bars. It fits "
         "whole at a scale of 1.75: start Orvane with QT_SCALE_FACTOR=1.75, or choose a smaller "
         "scale in "
         "the desktop's display settings."},
        // The monitor's own ratio, not QT_SCALE_FACTOR: the factor to start with is below 1.
        {"a monitor at 2",
         {640, 492},
         2,
         1,
         "At the display scale 2 the main window needs 1356 x 1018 pixels and the screen has "
         "1280 x 984 free: its right and bottom edges are reached with scroll bars. It fits "
         "whole at a scale of 1.75: start Orvane with QT_SCALE_FACTOR=0.875, or choose a smaller "
         "scale in "
         "the desktop's display settings."},
        {"only too wide",
         {640, 600},
         2,
         2,
         "At the display scale 2 the main window needs 1356 x 1018 pixels and the screen has "
         "1280 x 1200 free: its right edge is reached with a scroll bar. It fits whole at a "
         "scale of 1.75: start Orvane with QT_SCALE_FACTOR=1.75, or choose a smaller scale in "
         "the desktop's display settings."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(too_big_for_screen(frame, row.available, row.scale, row.factor), row.want)
            << row.name;
}

} // namespace
} // namespace orvane
