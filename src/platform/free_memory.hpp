// Hands the memory that the allocator keeps free back to the system. After
// work that allocates and frees buffers of many megabytes on several
// threads (images), the allocator would otherwise keep them resident in the
// free space of each thread's arena.
#pragma once

namespace vl {

void return_free_memory();

}  // namespace vl
