#pragma once
// The per-thread stack that crash signals run on, so that a thread whose own stack is used up
// (unbounded recursion) still gets its fault handled, and the bounds of each thread's own stack
// as the crash handler reads them.
#include <cstdint>

// Sets up the calling thread's alternate signal stack and records its stack bounds; does nothing
// when this thread already has one. Engine threads call it when they start, the main thread at
// start-up. False when the stack could not be mapped (the thread then runs without one).
bool SetupAlternateSignalStack();
// Removes the calling thread's alternate stack (before the thread ends).
void ReleaseAlternateSignalStack();
// The calling thread's own stack, [low, high), as recorded by SetupAlternateSignalStack; false
// when it was not recorded. Signal-safe.
bool GetCurrentThreadStackBounds(uintptr_t& low, uintptr_t& high);
