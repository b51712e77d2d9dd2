#pragma once
// orvane --render: waveform files turned into pictures, samples and measurements without a
// window. Needs a QGuiApplication (offscreen will do) for the fonts of the readouts.

#include "app/command_line.h"

#include <functional>
#include <string>

namespace orvane {

// 0 when everything asked for was written, 1 when a file was refused or an output could not be
// written (the others are still done), 2 when two inputs would write the same output or an
// output is one of the inputs, 3 when every file was read and written but one or more are outside
// their limits (each is named on `err`). What to print goes to `out` and `err`; `file_done`, when
// given, runs after each input, with that input's lines added, and stops the run by returning
// false. File names in what is printed are made line-safe (line_safe_name). A reference that cannot
// be loaded refuses every input (1): a picture without it would pass for one with it.
int run_render(const RenderRequest& request, const DisplayChoices& display, std::string& out,
               std::string& err, const std::function<bool()>& file_done = {});

} // namespace orvane
