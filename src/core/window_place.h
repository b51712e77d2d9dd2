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

// `frame` moved (not resized) so that as much of it as fits lies inside `available`, its
// top-left corner first.
QPoint clamp_to(const QRect& frame, const QRect& available);

} // namespace orvane
