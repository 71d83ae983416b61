#pragma once
// The one allocate and free routine of the path-finding library (tile set, query, pools),
// under the navigation memory label.
#include <cstddef>

// Alignment of every block: at least 4 (the records' alignment) and a pointer's, so the
// tile set's own arrays of pointers are aligned on a 64-bit build too.
enum { kNavMeshAllocAlignment = alignof(void*) < 4 ? 4 : alignof(void*) };

// Returns null when the allocation fails.
void* NavMeshAllocate(size_t size);
// Null is ignored.
void NavMeshFree(void* ptr);
