#pragma once
// The call chain of a thread built with frame pointers, read without touching memory that may be
// unmapped. Frame 0 is the instruction pointer; each further frame is the return address stored
// one word above the current frame pointer, and the next frame pointer is the word at it (two
// 8-byte words per frame on x86-64). Signal-safe.
#include <cstdint>

// Fills frames with at most maxFrames addresses and returns their count. The walk ends at the
// first frame pointer whose two words cannot be read, that lies outside the thread's stack
// [stackLow, stackHigh) when that is known (stackLow < stackHigh), or that is not above the one
// before it: code built without frame pointers may leave anything in the register, and a chain
// that points back would loop.
int WalkFramePointerChain(uintptr_t instructionPointer, uintptr_t framePointer, uintptr_t* frames, int maxFrames,
                          uintptr_t stackLow = 0, uintptr_t stackHigh = 0);
