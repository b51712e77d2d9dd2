#include "window/window_place.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <tuple>

namespace orvane {

namespace {

constexpr int kGap = 8;

int64_t covered(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : int64_t{both.width()} * both.height();
}

} // namespace

QPoint place_tool_window(const QRect& main_frame, QSize size, const QRect& available,
                         const std::vector<QRect>& taken) {
    const int right = main_frame.left() + main_frame.width() + kGap;
    const int left = main_frame.left() - kGap - size.width();
    const int below = main_frame.top() + main_frame.height() + kGap;
    const int above = main_frame.top() - kGap - size.height();
    std::vector<QPoint> tries;
    // Beside it, down the side from its top; then under and over it, along from its left.
    for (const int x : {right, left}) {
        tries.emplace_back(x, main_frame.top());
        for (const QRect& t : taken)
            tries.emplace_back(x, t.top() + t.height() + kGap);
    }
    for (const int y : {below, above}) {
        tries.emplace_back(main_frame.left(), y);
        for (const QRect& t : taken)
            tries.emplace_back(t.left() + t.width() + kGap, y);
    }
    // Where nothing is free: in a corner, where the screen's edges cut off least of the main
    // window.
    for (const int y : {below, above})
        for (const int x : {right, left})
            tries.emplace_back(x, y);
    QPoint best;
    // Worse than any place: the sums below cannot overflow.
    int64_t best_main = std::numeric_limits<int64_t>::max() / 4;
    int64_t best_taken = best_main;
    for (const QPoint& at : tries) {
        // Pushed onto the screen, a place may come to lie over what it was beside.
        const QRect frame(clamp_to(QRect(at, size), available), size);
        const int64_t on_main = covered(frame, main_frame);
        int64_t on_taken = 0;
        for (const QRect& t : taken)
            on_taken += covered(frame, t);
        // Clear of the main window wherever a place is; else the least hidden of all the
        // windows, the main one's least among equals: a few rows less of the main window are
        // not worth hiding another window wholly.
        const auto key = [](int64_t main, int64_t others) {
            return std::tuple(main > 0, main + others, main);
        };
        if (key(on_main, on_taken) < key(best_main, best_taken)) {
            best = frame.topLeft();
            best_main = on_main;
            best_taken = on_taken;
        }
        if (best_main == 0 && best_taken == 0)
            break;
    }
    return best;
}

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

QSize scrolled_size(QSize content, QSize margins, QSize available, int bar) {
    const QSize room = available - margins;
    bool across = false;
    bool down = false;
    // Twice: the second pass sees the bar the first one added.
    for (int pass = 0; pass < 2; ++pass) {
        across = content.width() + (down ? bar : 0) > room.width();
        down = content.height() + (across ? bar : 0) > room.height();
    }
    return {std::min(content.width() + (down ? bar : 0), room.width()),
            std::min(content.height() + (across ? bar : 0), room.height())};
}

std::string too_big_for_screen(QSize window, QSize available, double scale, double scale_factor) {
    const bool wide = window.width() > available.width();
    const bool high = window.height() > available.height();
    if (!wide && !high)
        return {};
    const auto device = [scale](int logical) { return std::lround(logical * scale); };
    // The scale at which the same window fits, down to the next quarter.
    const double fits = std::min(scale * available.width() / window.width(),
                                 scale * available.height() / window.height());
    const double fitted = std::max(0.25, std::floor(fits * 4) / 4);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "At the display scale " << scale << " the main window needs " << device(window.width())
        << " x " << device(window.height()) << " pixels and the screen has "
        << device(available.width()) << " x " << device(available.height()) << " free: its "
        << (wide && high ? "right and bottom edges are reached with scroll bars"
            : wide       ? "right edge is reached with a scroll bar"
                         : "bottom edge is reached with a scroll bar")
        << ". It fits whole at a scale of " << fitted
        << ": start Orvane with QT_SCALE_FACTOR=" << fitted / scale * scale_factor
        << ", or choose a smaller scale in the desktop's display settings.";
    return out.str();
}

} // namespace orvane
