// Decoding the frame text and drawing both traces.

#include "core/frame_decode.h"
#include "window/orvane_form.h"

#include <QRadioButton>
#include <QScrollBar>

namespace orvane {

namespace {
constexpr QRgb kCh1Colour = qRgb(0, 255, 0);
constexpr QRgb kCh2Colour = qRgb(255, 0, 0);
} // namespace

// Pairs 0 to 2 are decoded but not drawn; pair 3 only starts the first segment. Each segment of
// CH1 comes before the CH2 segment ending at the same sample, so where the traces cross the
// later segment covers the earlier one.
void Orvane::Plot_data() {
    const std::string_view text(Rx_data);
    const FrameRows rows = decode_frame(text);
    Sample_no = 0;
    Str_pos = 1;
    while (Str_pos <= kFrameChars) {
        const auto k = static_cast<size_t>(Sample_no);
        Ch1_y = rows.ch1[k];
        if (Sample_no > 3) {
            screen.setForeColor(kCh1Colour);
            if (Mode_CH1->isChecked() || Mode_ALT->isChecked())
                screen.Line(Prev_x, Vposch1->value() + Ch1_prev_y, Sample_no,
                            Vposch1->value() + Ch1_y);
        }
        Ch1_prev_y = Ch1_y;

        Ch2_y = rows.ch2[k];
        if (Sample_no > 3) {
            screen.setForeColor(kCh2Colour);
            if (Mode_CH2->isChecked() || Mode_ALT->isChecked())
                screen.Line(Prev_x, Vposch2->value() + Ch2_prev_y, Sample_no,
                            Vposch2->value() + Ch2_y);
        }
        Ch2_prev_y = Ch2_y;
        Prev_x = Sample_no;
        ++Sample_no;
        Str_pos = static_cast<int16_t>(Str_pos + 8);
    }
    // The group converted last: CH2 of the last pair, as far as the text reaches.
    const size_t last = kFrameChars - 4;
    Hex_word = last < text.size() ? text.substr(last, 4) : std::string_view();
}

} // namespace orvane
