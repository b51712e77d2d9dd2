#pragma once
// How far a long batch of files has got, as one line a terminal can rewrite in place.

#include <cstddef>
#include <string>

namespace orvane {

// "1234 of 100000 files, 560 a second, 2 min 56 s left": the rate and the time left once any
// file is done and time has passed, the time left in whole seconds under a minute, in minutes and
// seconds under an hour, in hours and minutes beyond. A total of 0 is one not known yet (a folder
// or a list still being read): "1234 files, 560 a second".
std::string batch_progress_line(size_t done, size_t total, double elapsed_seconds);

} // namespace orvane
