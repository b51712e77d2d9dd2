#pragma once
// The straightforward drawing of the screen, one primitive of the surface after another in the
// order the picture needs them: every pixel of the fast path is checked against it, and it draws
// where the fast path does not apply (a device pixel ratio other than 1).

#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"
#include "drawing/screen_inputs.h"
#include "platform/screen.h"

namespace orvane {

// Clears the surface, prints the readouts and dashes the cursors when Info_on, then draws the
// graticule, which covers any dash lying on one of its lines.
void draw_layer_reference(Screen& screen, const ScreenLayer& layer);

// Both traces over what is there: pairs 0 to 2 are not drawn and pair 3 only starts the first
// segment. Each segment of CH1 comes before the CH2 segment ending at the same sample, each with
// its own colour, so where the traces cross the later segment covers the earlier one. A frame
// moved by the trigger is drawn only over the columns that have samples.
void draw_traces_reference(Screen& screen, const FrameRows& rows, const ScreenTraces& traces,
                           DrawnColumns columns = {});

} // namespace orvane
