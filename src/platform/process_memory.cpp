#include "platform/process_memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace orvane {

void keep_freed_memory_for_reuse() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    // Well above one file's buffers, well below what would matter to the machine.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

} // namespace orvane
