// What a screen reader hears of the screen, the scroll bars and the port button.

#include "core/texts/spoken_texts.h"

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

} // namespace
} // namespace orvane
