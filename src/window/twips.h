#pragma once
// Window geometry is given in twips: 15 twips are one pixel at 96 dots per inch.

#include <QRect>

#include <cmath>

namespace orvane {

constexpr int kTwipsPerPixel = 15;

inline int px(int twips) {
    return static_cast<int>(std::lround(twips / double(kTwipsPerPixel)));
}
inline QRect twips_rect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

} // namespace orvane
