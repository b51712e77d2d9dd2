#pragma once
// Where a window that belongs to the main window opens: beside it, and wholly on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

namespace orvane {

// The top-left corner for a tool window of `size` (its frame included) that opens while the
// windows `taken` (their frames) are open beside `main_frame`: wholly inside `available`, the
// free area of the screen that holds the main window, and over neither the main window nor
// another tool window where the screen has room for that. The places tried, in this order:
// right of the main window, left of it, below it, above it, each level with the main window's
// top (or left) and then just past each open window there, then its corners. Where none is free
// it takes one clear of the main window if there is one, covering least of the others; else the
// one that hides least of all the windows together, the main window least among equals.
QPoint place_tool_window(const QRect& main_frame, QSize size, const QRect& available,
                         const std::vector<QRect>& taken = {});

// The width for a window `width` wide (its frame included) that would rather be narrower than
// cover the main window: its own where it fits on either side; else the room on the wider side,
// when that is at least `narrowest`; else its own, for place_beside to push on the screen.
int width_beside(const QRect& main_frame, int width, const QRect& available, int narrowest);

// `frame` moved (not resized) so that as much of it as fits lies inside `available`, its
// top-left corner first.
QPoint clamp_to(const QRect& frame, const QRect& available);

// The inside (frame not included) for a window whose contents are `content` and whose frame adds
// `margins`, on a free area `available`: `content` where it fits; else as much as fits, with
// room for a scroll bar `bar` pixels thick along each side the contents overrun, since a bar
// taken across may make the other direction overrun too.
QSize scrolled_size(QSize content, QSize margins, QSize available, int bar);

// What to tell the user when the main window's frame (`window`, in logical pixels) does not fit
// the free area of its screen (`available`, logical) at the display scale `scale`, which is
// `scale_factor` (QT_SCALE_FACTOR, 1 when unset) times the monitor's own: which edges are cut
// off (and so reached with scroll bars), and the largest scale in quarters at which it fits whole,
// as the QT_SCALE_FACTOR to start with. Empty when it fits.
std::string too_big_for_screen(QSize window, QSize available, double scale, double scale_factor);

} // namespace orvane
