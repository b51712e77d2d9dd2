// The frame decoder on any bytes of any length: the group values and sample rows on their own,
// and Plot_data on a headless window, checked segment by segment against a plain reading of
// the frame rule.

#include "core/frame/frame.h"
#include "fuzz_support.h"
#include "support/fake_port.h"
#include "window/orvane_form.h"

#include <QRadioButton>
#include <QScrollBar>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using orvane::Orvane;
using orvane::Screen;

// The group rule read straight from its description: up to four characters from the 1-based
// position, stopping at the first that is not a hex digit; nothing past the end.
uint32_t reference_group(std::string_view text, long pos) {
    uint32_t value = 0;
    for (long i = pos - 1; i >= 0 && i < pos + 3 && i < static_cast<long>(text.size()); ++i) {
        const char c = text[static_cast<size_t>(i)];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

Orvane* window = nullptr;
std::vector<Screen::DrawnLine> drawn;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvane::fuzz::headless_app();
    // Every row lies between the two ends of the scale and never rises with the value.
    int32_t previous = orvane::sample_row(0);
    ORVANE_FUZZ_CHECK(previous == 399, "row of 0 is %d", previous);
    for (uint32_t v = 1; v <= 0xFFFF; ++v) {
        const int32_t row = orvane::sample_row(static_cast<uint16_t>(v));
        ORVANE_FUZZ_CHECK(row <= previous && row >= -598, "row of %u is %d after %d", v, row,
                          previous);
        previous = row;
    }

    orvane::fuzz::put_file(orvane::fuzz::work_path("orvane.txt"), " 1 \r\n");
    window = new Orvane(std::make_unique<orvane::testing::FakePort>());
    window->settings_path = orvane::fuzz::work_path("orvane.txt");
    window->show_modal = [](orvane::Com_sel&) { std::abort(); };
    window->show_message = [](const QString&, const QString&) {};
    if (!window->Form_Load())
        std::abort();
    window->control<QRadioButton>("One_shoot")
        ->click(); // the event loop never runs here, but say what is meant
    window->screen.line_log = &drawn;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Positions far outside the text, before it and at the extremes of an int.
    for (int pos : {INT_MIN, -8, 0, 1, 2, 4093, 4096, 4097, INT_MAX}) {
        const uint32_t got = orvane::hex_group_value(text, pos);
        ORVANE_FUZZ_CHECK(got == (pos < 1 ? 0 : reference_group(text, pos)), "pos %d gives %u", pos,
                          got);
    }
    const size_t upto = std::min<size_t>(size, 64);
    for (size_t pos = 1; pos <= upto + 4; ++pos)
        ORVANE_FUZZ_CHECK(orvane::hex_group_value(text, static_cast<int>(pos)) ==
                              reference_group(text, static_cast<long>(pos)),
                          "pos %zu", pos);

    // Plot_data draws exactly the segments the rule gives, from the window's own text.
    window->control<QScrollBar>("Vposch1")->setValue(100 + static_cast<int>(size % 401));
    window->control<QScrollBar>("Vposch2")->setValue(500 - static_cast<int>(size % 401));
    const int v1 = window->control<QScrollBar>("Vposch1")->value();
    const int v2 = window->control<QScrollBar>("Vposch2")->value();
    drawn.clear();
    window->show_frame(std::make_shared<const orvane::Frame>(
        orvane::decoded_frame(text, window->panel(), window->screen_traces())));
    ORVANE_FUZZ_CHECK(window->Rx_data() == text, "showing the frame changed its text");
    const orvane::Frame& shown = window->shown_frame();
    ORVANE_FUZZ_CHECK(shown.Rx_data == text, "the shown frame holds another text");
    ORVANE_FUZZ_CHECK(shown.raw.whole == orvane::is_whole_frame(text), "whole frame: %d",
                      shown.raw.whole);
    ORVANE_FUZZ_CHECK(drawn.size() == 2 * 508, "%zu segments", drawn.size());
    auto row = [&](long k, int offset) {
        return orvane::sample_row(static_cast<uint16_t>(reference_group(text, 8 * k + offset)));
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
        const long k = 4 + static_cast<long>(i / 2);
        const bool ch1 = i % 2 == 0;
        const int offset = ch1 ? 1 : 5;
        const int vpos = ch1 ? v1 : v2;
        const Screen::DrawnLine want{static_cast<int>(k - 1), vpos + row(k - 1, offset),
                                     static_cast<int>(k), vpos + row(k, offset),
                                     ch1 ? qRgb(0, 255, 0) : qRgb(255, 0, 0)};
        ORVANE_FUZZ_CHECK(
            drawn[i] == want, "segment %zu: (%d,%d)-(%d,%d) instead of (%d,%d)-(%d,%d)", i,
            drawn[i].x1, drawn[i].y1, drawn[i].x2, drawn[i].y2, want.x1, want.y1, want.x2, want.y2);
    }
    return 0;
}
