#include "platform/free_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vl {

void return_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void map_large_buffers_apart() {
#if defined(__GLIBC__)
    constexpr int kLargeBuffer = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargeBuffer);
#endif
}

}  // namespace vl
