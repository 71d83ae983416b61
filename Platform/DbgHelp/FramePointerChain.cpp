#include "Platform/DbgHelp/FramePointerChain.h"
#include "Platform/DbgHelp/SafeMemory.h"

int WalkFramePointerChain(uintptr_t instructionPointer, uintptr_t framePointer, uintptr_t* frames, int maxFrames)
{
    if (maxFrames <= 0)
        return 0;
    int count = 0;
    frames[count++] = instructionPointer;
    while (count < maxFrames)
    {
        uintptr_t words[2]; // the saved frame pointer, then the return address
        if (!ReadMemorySafely(framePointer, words, sizeof(words)))
            break;
        frames[count++] = words[1];
        framePointer = words[0];
    }
    return count;
}
