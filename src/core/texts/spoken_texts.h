#pragma once
// What the screen and the controls say to a screen reader: the readouts as the screen prints
// them, and the scroll bars' places in volts and seconds instead of raw steps.

#include "core/panel/readouts.h"

#include <string>

namespace orvane {

// The readouts one after another, as printed; that they are hidden when they are.
std::string readouts_spoken(bool shown, const ReadoutTexts& texts);

// Where the knob puts the channel's 0 V (mid-scale): "CH1 position: 0 V 2.12 div above centre,
// 2.120 V at this volts/div". The knob's own steps are rows of the screen, which mean nothing
// to the ear; `volts_per_row` is the channel's scale.
std::string position_spoken(int channel, int value, float volts_per_row);
// cursor 1 (upper) or 2 (lower), its row from the top of the 400-row screen, and the volts per
// row of each channel: how far above or below the centre it sits on each.
std::string volt_cursor_spoken(int cursor, int row, float ch1_scale, float ch2_scale);
// cursor 1 (left) or 2 (right), its column from the left edge, the seconds per column.
std::string time_cursor_spoken(int cursor, int column, float tbase_scale);

// The port button shows only the number; its name says what the number is.
std::string port_button_name(const std::string& caption, bool lost);

} // namespace orvane
