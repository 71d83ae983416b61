#pragma once
// The call chain of a thread built with frame pointers, read without touching memory that may be
// unmapped. Frame 0 is the instruction pointer; each further frame is the return address stored
// one word above the current frame pointer, and the next frame pointer is the word at it (two
// 8-byte words per frame on x86-64). Signal-safe.
#include <cstdint>

// Fills frames with at most maxFrames addresses and returns their count. The walk ends at the
// first frame pointer whose two words cannot be read.
int WalkFramePointerChain(uintptr_t instructionPointer, uintptr_t framePointer, uintptr_t* frames, int maxFrames);
