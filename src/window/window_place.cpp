#include "window/window_place.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr int kGap = 8;
constexpr int kSlotStep = 40;

} // namespace

QPoint clamp_to(const QRect& frame, const QRect& available) {
    // Right and bottom first, so that a window larger than the screen keeps its title bar on it.
    const int x =
        std::max(available.left(),
                 std::min(frame.left(), available.left() + available.width() - frame.width()));
    const int y =
        std::max(available.top(),
                 std::min(frame.top(), available.top() + available.height() - frame.height()));
    return {x, y};
}

int width_beside(const QRect& main_frame, int width, const QRect& available, int narrowest) {
    const int right =
        available.left() + available.width() - (main_frame.left() + main_frame.width() + kGap);
    const int left = main_frame.left() - kGap - available.left();
    const int room = std::max(right, left);
    if (room >= width || room < narrowest)
        return width;
    return room;
}

QPoint place_beside(const QRect& main_frame, QSize size, const QRect& available, int slot) {
    const int y = main_frame.top() + slot * kSlotStep;
    const int right = main_frame.left() + main_frame.width() + kGap;
    const int left = main_frame.left() - kGap - size.width();
    int x = right;
    if (right + size.width() > available.left() + available.width() && left >= available.left())
        x = left;
    return clamp_to(QRect(QPoint(x, y), size), available);
}

} // namespace orvane
