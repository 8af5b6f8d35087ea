// The far heap: every block farmalloc hands out is registered with its size, so that getimage
// and putimage can refuse a buffer that is not one of ours or is too small for the image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// nullptr when memory ran out (the caller ends the program).
void* heap_alloc(std::uint32_t nbytes);
// Ignores null and blocks the heap did not hand out.
void heap_free(void* block);
// The byte count of a live block, or 0 when p is not the start of one.
std::size_t heap_block_size(const void* p);

}  // namespace plat
