#pragma once
// Two pictures that should be one: how many pixels differ and where the first is, so that a
// failure says where to look.

#include <QImage>

#include <string>

namespace orvane::testing {

inline std::string differences(const QImage& got, const QImage& want) {
    if (got.size() != want.size())
        return "sizes differ";
    int count = 0;
    std::string first;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && count++ == 0)
                first = " first at " + std::to_string(x) + "," + std::to_string(y);
    return std::to_string(count) + " pixels differ" + first;
}

} // namespace orvane::testing
