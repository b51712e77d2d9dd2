#pragma once
// One frame as one JSON line for programs that follow every frame: the keys of the measurements'
// JSON lines (led by the arrival time), the frame's number, and each channel's drawn samples in
// volts at the frame's own scales.

#include "core/frame/frame.h"

#include <cstdint>
#include <string>

namespace orvane {

// {"time":"2026-12-24T19:39:00.123Z","ch1_vpp":...,"ch2_clipped":false,"frame":12,
//  "ch1":[...],"ch2":[...]} and LF. Each sample reads back as the same double.
std::string stream_line(const Frame& frame, uint64_t number);

} // namespace orvane
