#pragma once
// orvane --render LOG.sqlite: the frames of a frame log, every one or those of a time range,
// turned into what --render makes of waveform files.

#include "app/command_line.h"

#include <functional>
#include <string>

namespace orvane {

// As run_render, for the one input `r.inputs[0]`, a frame log. Its frames are several inputs:
// the outputs are folders, named by each frame's arrival as a recording names its files, and
// the measurements are labelled by that time. Measurements alone are read as the log holds
// them, without decoding a frame; --math and the outputs need the frames.
int run_render_log(const RenderRequest& r, const DisplayChoices& display, std::string& out,
                   std::string& err, const std::function<bool()>& file_done);

} // namespace orvane
