#pragma once
// One frame as a message for a broker: a JSON object with the keys of --measure --format json
// ("time" naming it), then what it was made with, and its samples only when asked for.

#include "core/files/frame_log.h"

#include <string>

namespace orvane {

// {"time":"2027-01-03T10:54:41.123Z","ch1_vpp":3.99816,...,"ch2_clipped":false,"whole":true,
//  "ch1_vdiv":"1 V","ch2_vdiv":"1 V","tbase":"10 mS"}, and with `samples` also
// "sample_interval" (seconds) and "ch1_v", "ch2_v": the drawn samples in volts. One line, no
// line end.
std::string frame_message(const LoggedFrame& frame, bool samples);

} // namespace orvane
