// Hands the memory that the allocator keeps free back to the system. After
// work that allocates and frees buffers of many megabytes on several
// threads (images), the allocator would otherwise keep them resident in the
// free space of each thread's arena.
#pragma once

namespace vl {

void return_free_memory();

// From now on, buffers of a megabyte or more are mapped on their own and
// given back to the system when freed, instead of staying in the arena of
// the thread that freed them (the allocator otherwise raises that size to
// the largest buffer it has seen freed).
void map_large_buffers_apart();

}  // namespace vl
