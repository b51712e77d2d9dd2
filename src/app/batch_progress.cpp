#include "app/batch_progress.h"

#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

std::string duration_text(double seconds) {
    const auto s = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%lld s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s % 3600 / 60);
    return text;
}

} // namespace

std::string batch_progress_line(size_t done, size_t total, double elapsed_seconds) {
    std::string line = total == 0
                           ? std::to_string(done) + " files"
                           : std::to_string(done) + " of " + std::to_string(total) + " files";
    if (done == 0 || !(elapsed_seconds > 0))
        return line;
    const double rate = static_cast<double>(done) / elapsed_seconds;
    char text[48];
    std::snprintf(text, sizeof text, rate < 10 ? ", %.1f a second" : ", %.0f a second", rate);
    line += text;
    if (total != 0 && done < total)
        line += ", " + duration_text(static_cast<double>(total - done) / rate) + " left";
    return line;
}

} // namespace orvane
