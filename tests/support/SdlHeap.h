#pragma once

#include <cstddef>

// SDL's allocator in this test process, routed through a record of every block SDL has
// handed out and not yet been given back. Installed before main, so before SDL allocates
// anything; each block still goes to and from the C library's allocator.
namespace sdlheap {

// Blocks allocated and not yet freed.
std::size_t Live();
// Whether `block` is one of them.
bool IsLive(const void* block);

}  // namespace sdlheap
