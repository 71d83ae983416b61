#pragma once
// Two-Level Segregated Fit allocator core: constant-time allocation and free of
// variable-size blocks inside one memory pool. Not thread safe.
//
// Parameters: 32 second-level lists per first-level class, blocks up to 2^30
// bytes, block alignment and size-word width sizeof(void*) (4 on 32-bit builds,
// 8 on 64-bit builds, so that the free-list links stay naturally aligned).
#include <cstddef>

typedef void* tlsf_t;
typedef void* pool_t;

// Bytes a used block costs in front of its data (its size word).
size_t tlsf_block_header_overhead();
// Bytes a pool loses to its first and last block headers.
size_t tlsf_pool_overhead();
size_t tlsf_block_size_min();
size_t tlsf_block_size_max();
// Size of the control structure at the start of a pool's memory.
size_t tlsf_size();

// Places the control structure at mem and turns the rest into one free block.
// Prints "tlsf_create: Pool size must be between %u and %u bytes.\n" and returns
// null when bytes is too small or too large.
tlsf_t tlsf_create_with_pool(void* mem, size_t bytes);
pool_t tlsf_get_pool(tlsf_t tlsf);

// Null for size 0, for 2^30 and above, and when no free block is large enough.
void* tlsf_malloc(tlsf_t tlsf, size_t bytes);
void tlsf_free(tlsf_t tlsf, void* ptr);
// Grows in place into a free successor when possible, else allocates, copies and
// frees. Size 0 frees and returns null. On failure the old block is kept.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
// Usable bytes of a block returned by tlsf_malloc: its size word, the word in
// front of it, without the two state bits. Inline: the heap reads it on every free.
inline size_t tlsf_block_size(void* ptr)
{
    return ptr ? static_cast<const size_t*>(ptr)[-1] & ~size_t(3) : 0;
}

typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);
// Visits every block of the pool; without a walker each block is printed.
void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user);
// Number of inconsistencies in the free lists and bitmaps (0 when sound).
int tlsf_check(tlsf_t tlsf);
// Number of inconsistencies among the physical blocks of the pool.
int tlsf_check_pool(pool_t pool);
