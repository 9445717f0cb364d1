/*
 * Raises two process-wide glibc malloc thresholds.
 */
#include "app/FreedMemory.h"

#include <malloc.h>

void keepFreedMemoryForReuse() {
    // Requests below 32 MiB then normally use the heap, not mmap.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}
