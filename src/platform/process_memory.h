#pragma once
// How the C library hands freed memory back to the system, for a batch that frees and makes
// again the same few buffers for each of its items.

namespace orvane {

// From here on, memory freed is kept for the process's next use rather than given back at once.
// A picture's encoder state and its palette copy, about a megabyte, are freed after every file
// of a batch; given back, each page of them is faulted in again for the next file, which costs
// more than the encoding's own work on them. Does nothing where the C library has no such knob.
void keep_freed_memory_for_reuse();

} // namespace orvane
