// The text that shows a font's shaping of every neighbourhood of a few characters.

#include "window/covering_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace orvane {
namespace {

TEST(CoveringText, HoldsEveryRunOnceAndNothingElse) {
    const struct {
        std::string alphabet;
        int length;
    } cases[] = {{"ab", 3}, {"01", 1}, {"xyz", 2}, {" %+-.0123456789HMVkmsuz", 3}, {"q", 4}};
    for (const auto& c : cases) {
        const std::string text = covering_text(c.alphabet, c.length);
        const auto runs =
            static_cast<std::size_t>(std::pow(static_cast<double>(c.alphabet.size()), c.length));
        ASSERT_EQ(text.size(), runs + static_cast<std::size_t>(c.length) - 1) << c.alphabet;
        std::set<std::string> seen;
        for (std::size_t i = 0; i + static_cast<std::size_t>(c.length) <= text.size(); ++i) {
            const std::string run = text.substr(i, static_cast<std::size_t>(c.length));
            EXPECT_EQ(run.find_first_not_of(c.alphabet), std::string::npos) << run;
            seen.insert(run);
        }
        // As many runs as places, all different: each one exactly once.
        EXPECT_EQ(seen.size(), runs) << c.alphabet << " " << c.length;
    }
    EXPECT_EQ(covering_text("ab", 3), "aaababbbaa");
}

TEST(CoveringText, NothingToCover) {
    EXPECT_EQ(covering_text("", 3), "");
    EXPECT_EQ(covering_text("ab", 0), "");
    EXPECT_EQ(covering_text("ab", -2), "");
}

} // namespace
} // namespace orvane
