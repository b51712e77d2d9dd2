#pragma once
// The frame text: 512 records of 8 characters, CH1 then CH2 sample as four hex digits each.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

constexpr int kFrameChars = 4096;
constexpr int kFramePairs = 512;

// The value of the group of (up to) four characters starting at 1-based position `pos`: read
// from its first character up to the first one that is not a hex digit; 0 past the end.
uint16_t hex_group_value(std::string_view text, int pos);

// The row of a sample value: 399 for 0, 0 for 0x6666, -598 for 0xFFFF. Two roundings, both
// half to even, exactly as the instrument's displays have always placed samples.
int32_t sample_row(uint16_t value);

// The counts of every sample pair, as hex_group_value reads them, and whether the text held a
// whole frame (as is_whole_frame says), found in the same pass.
struct FrameCounts {
    std::array<uint16_t, kFramePairs> ch1;
    std::array<uint16_t, kFramePairs> ch2;
    bool whole;
    bool operator==(const FrameCounts&) const = default;
};
FrameCounts decode_counts(std::string_view text);

// The rows of every sample pair of a frame text, before the position offsets: what Plot_data
// draws, decoded on its own so that the decoding can be measured apart from the drawing.
struct FrameRows {
    std::array<int32_t, kFramePairs> ch1;
    std::array<int32_t, kFramePairs> ch2;
};
FrameRows frame_rows(const FrameCounts& counts);
FrameRows decode_frame(std::string_view text);

// Whether a reply carries a whole frame: its first 4096 characters are all hex digits. A reply cut
// short, garbled or still on the line is drawn all the same, but it is not yet a live frame.
bool is_whole_frame(std::string_view text);

} // namespace orvane
