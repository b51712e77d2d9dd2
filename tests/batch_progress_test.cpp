// The progress line of a long batch: what it says at the start, along the way and at the end.

#include "app/batch_progress.h"

#include <gtest/gtest.h>

namespace orvane::testing {
namespace {

TEST(BatchProgressLine, SaysHowFarHowFastAndHowLongStill) {
    const struct {
        size_t done, total;
        double elapsed;
        const char* line;
    } cases[] = {
        {0, 100000, 0.0, "0 of 100000 files"},
        {0, 100000, 5.0, "0 of 100000 files"},
        {10, 100, 0.0, "10 of 100 files"},
        {3, 10, 2.0, "3 of 10 files, 1.5 a second, 5 s left"},
        {1234, 100000, 2.2, "1234 of 100000 files, 561 a second, 2 min 57 s left"},
        {1, 100000, 1.0, "1 of 100000 files, 1.0 a second, 27 h 46 min left"},
        {59, 60, 59.0, "59 of 60 files, 1.0 a second, 1 s left"},
        {1, 61, 1.0, "1 of 61 files, 1.0 a second, 1 min 00 s left"},
        {100000, 100000, 180.0, "100000 of 100000 files, 556 a second"},
        // A folder or a list still being read: no total, so nothing left to tell.
        {0, 0, 0.0, "0 files"},
        {1234, 0, 2.2, "1234 files, 561 a second"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch_progress_line(c.done, c.total, c.elapsed), c.line)
            << c.done << " " << c.total << " " << c.elapsed;
}

} // namespace
} // namespace orvane::testing
