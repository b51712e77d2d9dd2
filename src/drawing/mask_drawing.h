#pragma once
// A mask on the screen's picture: the edges of its band, dim, at each masked trace's place, and
// each sample of a frame outside it marked.

#include "core/analysis/trace_mask.h"
#include "core/frame/frame_decode.h"
#include "core/panel/screen_traces.h"
#include "drawing/screen_renderer.h"
#include "platform/screen.h"

#include <QImage>
#include <QRgb>

namespace orvane {

inline constexpr QRgb kMaskEdgeColour = qRgb(90, 90, 90);
inline constexpr QRgb kMaskOutsideColour = qRgb(255, 60, 60);

// `counts` shifted by `shift` are the frame `test` was made of; its samples outside the band
// get a ring.
void draw_mask(QImage& picture, const TraceMask& mask, const ScreenTraces& traces,
               const FrameCounts& counts, int shift, const MaskTest& test);
// The rings alone.
void draw_mask_rings(QImage& picture, const ScreenTraces& traces, const FrameCounts& counts,
                     int shift, const MaskTest& test);

// The live screen's band, under the traces, for the channels the traces' mode shows: drawn as
// the traces are, so that the next layer puts back what was under it.
void draw_mask_band(ScreenRenderer& renderer, Screen& screen, const TraceMask& mask,
                    const ScreenTraces& traces);
// The rings over everything on the live screen. They go round the renderer, which therefore
// puts its layer back whole at the next frame: a frame outside the mask is rare.
void draw_mask_rings(Screen& screen, const ScreenTraces& traces, const FrameCounts& counts,
                     int shift, const MaskTest& test);

} // namespace orvane
