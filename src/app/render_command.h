#pragma once
// orvane --render: waveform files turned into pictures, samples and measurements without a
// window. Needs a QGuiApplication (offscreen will do) for the fonts of the readouts.

#include "app/command_line.h"

#include <string>

namespace orvane {

// 0 when everything asked for was written, 1 when a file was refused or an output could not be
// written (the others are still done), 2 when two inputs would write the same output. What to
// print goes to `out` and `err`.
int run_render(const RenderRequest& request, std::string& out, std::string& err);

} // namespace orvane
