/*
 * Follows saved frame pointers up the stack, checking each one before reading through it and
 * keeping the frames gathered so far when the chain breaks.
 */
#include "Platform/DbgHelp/FramePointerChain.h"
#include "Platform/DbgHelp/SafeMemory.h"

int WalkFramePointerChain(uintptr_t instructionPointer, uintptr_t framePointer, uintptr_t* frames, int maxFrames,
                          uintptr_t stackLow, uintptr_t stackHigh)
{
    if (maxFrames <= 0)
        return 0;
    const bool bounded = stackLow < stackHigh;
    int count = 0;
    frames[count++] = instructionPointer;
    uintptr_t previous = 0;
    while (count < maxFrames)
    {
        // Starting previous at 0 also rejects a null frame pointer. Both words must fit: with
        // stackHigh 0x8000, 0x7ff0 passes and 0x7ff8 does not.
        if (framePointer <= previous ||
            (bounded && (framePointer < stackLow || framePointer >= stackHigh || stackHigh - framePointer < 16)))
            break;
        uintptr_t words[2]; // the saved frame pointer, then the return address
        if (!ReadMemorySafely(framePointer, words, sizeof(words)))
            break;
        frames[count++] = words[1];
        previous = framePointer;
        framePointer = words[0];
    }
    return count;
}
