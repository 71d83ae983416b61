#pragma once
// The backing store of every allocator: the C run-time heap with the block size
// kept in one word in front of the returned address.
#include <cstddef>

// Null when the system has no memory. The result is aligned to sizeof(size_t).
void* LowLevelAllocate(size_t size);
// Ignores null.
void LowLevelFree(void* ptr);
// The size that was passed to LowLevelAllocate for ptr.
size_t LowLevelGetSize(const void* ptr);
