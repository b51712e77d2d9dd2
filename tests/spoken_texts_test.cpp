// What a screen reader hears of the screen, the scroll bars and the port button.

#include "core/texts/spoken_texts.h"
#include "window/window_place.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SpokenTexts, ReadoutsAsPrintedWithoutTheirPaddingOrThatTheyAreHidden) {
    const ReadoutTexts t{"CH1:   1 V   CH2:  50mV", "H: 10 mS",  "dV1=  8  V", "dV2= .4  V",
                         "dT=  0.1  S    ",         "F=  10  Hz"};
    EXPECT_EQ(readouts_spoken(true, t),
              "CH1: 1 V CH2: 50mV; H: 10 mS; dV1= 8 V; dV2= .4 V; dT= 0.1 S; F= 10 Hz");
    EXPECT_EQ(readouts_spoken(false, t), "Readouts hidden; click the screen to show them");
    EXPECT_EQ(readouts_spoken(true, ReadoutTexts{}), "");
}

TEST(SpokenTexts, ScrollBarsInVoltsAndSecondsOnEitherSideOfTheCentre) {
    const struct {
        std::string got, want;
    } rows[] = {
        // 0 V (mid-scale) sits 100 rows above the knob's value, the centre at y = 206: at the
        // default 200 it is 106 rows (2.12 div) above the centre.
        {position_spoken(1, 200, 0.02f), "CH1 position: 0 V 2.12 div above centre, 2.120 V"},
        {position_spoken(2, 400, 0.001f), "CH2 position: 0 V 1.88 div below centre, 94.00 mV"},
        {position_spoken(1, 306, 0.02f), "CH1 position: 0 V at centre"},
        // 1 V/div on CH1 and 50 mV/div on CH2: 50 rows to a division.
        {volt_cursor_spoken(1, 0, 0.02f, 0.001f),
         "Cursor dV1: 4.000 V above centre on CH1, 200.0 mV on CH2"},
        {volt_cursor_spoken(2, 300, 0.02f, 0.001f),
         "Cursor dV2: 2.000 V below centre on CH1, 100.0 mV on CH2"},
        {volt_cursor_spoken(2, 200, 0.02f, 0.001f), "Cursor dV2: at centre"},
        {time_cursor_spoken(1, 0, 0.00002f), "Cursor dT1: 0.000 s from the left edge"},
        {time_cursor_spoken(2, 500, 0.00002f), "Cursor dT2: 10.00 ms from the left edge"},
        {port_button_name("3", false), "Serial port COM3"},
        {port_button_name("12", true), "Serial port COM12, no connection"},
        {port_button_name("", false), "Serial port"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.got, row.want);
}

TEST(WindowPlace, BesideTheMainWindowAndWhollyOnTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QRect main(100, 50, 690, 510);
    const struct {
        const char* name;
        QRect main;
        QSize size;
        int slot;
        QPoint want;
    } rows[] = {
        {"right of it", main, {360, 330}, 0, {798, 50}},
        {"stepped down", main, {360, 330}, 2, {798, 130}},
        {"left when the right is full", QRect(700, 50, 560, 510), {360, 330}, 0, {332, 50}},
        // Neither side has room: as near the right as the screen lets it be.
        {"clamped to the right edge", QRect(400, 50, 690, 510), {560, 330}, 0, {720, 50}},
        // Low on the screen, no room on either side: lifted to end at the bottom, against the
        // right.
        {"clamped to the bottom", QRect(100, 700, 690, 300), {540, 420}, 0, {740, 604}},
        {"larger than the screen", main, {1400, 1100}, 0, {0, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(place_beside(row.main, row.size, screen, row.slot), row.want) << row.name;
    // The Help window gives up width rather than cover the main window, down to a readable one.
    const struct {
        QRect main;
        int width, want;
    } widths[] = {
        {main, 360, 360},                    // fits to the right
        {QRect(0, 0, 674, 460), 620, 598},   // 598 free to the right
        {QRect(600, 0, 560, 460), 620, 592}, // more room to the left
        {QRect(200, 0, 900, 460), 620, 620}, // 172 and 192: too narrow to read, left as it is
    };
    for (const auto& w : widths) {
        EXPECT_EQ(width_beside(w.main, w.width, screen, 400), w.want) << w.main.left();
        const QSize fitted(w.want, 560);
        if (w.want < w.width) { // then it stands clear of the main window
            EXPECT_FALSE(QRect(place_beside(w.main, fitted, screen, 0), fitted).intersects(w.main));
        }
    }
    // A screen that does not start at 0, 0 (a second monitor, a panel on the left).
    EXPECT_EQ(clamp_to(QRect(-200, 2000, 300, 200), QRect(1280, 24, 1920, 1056)),
              QPoint(1280, 880));
}

} // namespace
} // namespace orvane
