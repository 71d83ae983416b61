#pragma once
// A copy for bytes that another thread reads next and the writing thread does not
// read again: a producer filling a buffer that a consumer on another core drains.
#include <cstddef>

// Copies size bytes like memcpy (the ranges must not overlap). On x86-64 the whole
// 64-byte lines of the destination are written with non-temporal stores, so the
// writing core keeps no copy of them: the reader fetches the lines without a
// transfer from that core, and the next fill of a reused buffer needs no ownership
// requests for lines the reader still holds. The stores are fenced before the
// return, so a following release (a lock or an atomic store) publishes them.
// Elsewhere, and for copies too short to cover a line, it is memcpy.
void NonTemporalCopy(void* destination, const void* source, size_t size);
