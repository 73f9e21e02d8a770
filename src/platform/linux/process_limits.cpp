#include "platform/process_limits.hpp"

#include <malloc.h>
#include <sys/resource.h>

namespace vl {

void raise_open_file_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void return_large_blocks_when_freed() {
    // A fixed threshold also stops glibc from raising it after each large
    // free, which would serve the next large blocks from arenas that keep them.
    constexpr int kLargeBlockBytes = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

std::size_t open_file_limit() {
    constexpr std::size_t kUnlimited = 1u << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    return limit.rlim_cur < kUnlimited ? static_cast<std::size_t>(limit.rlim_cur) : kUnlimited;
}

}  // namespace vl
