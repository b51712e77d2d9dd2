// Decoding the frame text and drawing both traces.

#include "core/frame_decode.h"
#include "window/frame_tools.h"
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
    const bool ch1 = Mode_CH1->isChecked() || Mode_ALT->isChecked();
    const bool ch2 = Mode_CH2->isChecked() || Mode_ALT->isChecked();
    const int v1 = Vposch1->value();
    const int v2 = Vposch2->value();
    for (int k = 4; k < kFramePairs; ++k) {
        const auto i = static_cast<size_t>(k);
        screen.setForeColor(kCh1Colour);
        if (ch1)
            screen.Line(k - 1, v1 + rows.ch1[i - 1], k, v1 + rows.ch1[i]);
        screen.setForeColor(kCh2Colour);
        if (ch2)
            screen.Line(k - 1, v2 + rows.ch2[i - 1], k, v2 + rows.ch2[i]);
    }
    decoder = decoder_state_after(rows, text);
    if (frame_tools)
        frame_tools->frame_shown();
}

} // namespace orvane
