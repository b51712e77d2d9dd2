#pragma once
// Where a window that belongs to the main window opens: beside it, and wholly on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvane {

// The top-left corner for a window of `size` (its frame included) opened as the `slot`th
// (0, 1, 2 ...) beside `main_frame`: to its right, else to its left, slots stepping down; inside
// `available`, the screen's area free of panels, wherever that leaves it.
QPoint place_beside(const QRect& main_frame, QSize size, const QRect& available, int slot);

// The width for a window `width` wide (its frame included) that would rather be narrower than
// cover the main window: its own where it fits on either side; else the room on the wider side,
// when that is at least `narrowest`; else its own, for place_beside to push on the screen.
int width_beside(const QRect& main_frame, int width, const QRect& available, int narrowest);

// `frame` moved (not resized) so that as much of it as fits lies inside `available`, its
// top-left corner first.
QPoint clamp_to(const QRect& frame, const QRect& available);

} // namespace orvane
