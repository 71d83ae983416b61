#pragma once
// Reads of memory that may not be mapped, without touching it: the kernel copies it on the
// process's own behalf (process_vm_readv), so an unreadable page gives false, never a fault.
// Signal-safe.
#include <cstddef>
#include <cstdint>

// True when all size bytes at address were copied to out.
bool ReadMemorySafely(uintptr_t address, void* out, size_t size);
// The number of bytes readable from address, at most size, copied to out (stops at the first
// unreadable page).
size_t ReadMemoryUpTo(uintptr_t address, void* out, size_t size);
