#include "window/covering_text.h"

#include <functional>
#include <vector>

namespace orvane {

// The necklaces' concatenation in lexicographic order (Fredricksen, Kessler, Maiorana) gives the
// sequence as a cycle; its first length - 1 characters again close it into a line.
std::string covering_text(std::string_view alphabet, int length) {
    if (alphabet.empty() || length < 1)
        return {};
    const int k = static_cast<int>(alphabet.size());
    const auto n = static_cast<std::size_t>(length);
    std::vector<int> a(n + 1, 0);
    std::string out;
    const std::function<void(std::size_t, std::size_t)> step = [&](std::size_t t, std::size_t p) {
        if (t > n) {
            if (n % p == 0)
                for (std::size_t i = 1; i <= p; ++i)
                    out += alphabet[static_cast<std::size_t>(a[i])];
            return;
        }
        a[t] = a[t - p];
        step(t + 1, p);
        for (int j = a[t - p] + 1; j < k; ++j) {
            a[t] = j;
            step(t + 1, t);
        }
    };
    step(1, 1);
    const std::size_t cycle = out.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        out += out[i % cycle];
    return out;
}

} // namespace orvane
