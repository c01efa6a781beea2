/*
 * Raises glibc's mmap and trim thresholds so freed card buffers stay reusable.
 */
#include "server/Allocator.h"

#include <malloc.h>

namespace server {

void keepCardBuffers() {
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace server
