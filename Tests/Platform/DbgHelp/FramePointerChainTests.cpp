#include "Platform/DbgHelp/ElfSymbols.h"
#include "Platform/DbgHelp/FramePointerChain.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// A chain laid out by hand: each frame is the next frame's address, then a return address.
struct FakeFrame
{
    uintptr_t next;
    uintptr_t returnAddress;
};
}

TEST(FramePointerChain, FollowsTheChainUntilTheLimitOrUnreadableMemory)
{
    FakeFrame frames[150];
    for (int i = 0; i < 150; ++i)
        frames[i] = {uintptr_t(&frames[i + 1 < 150 ? i + 1 : i]), uintptr_t(0x1000 + i)};
    uintptr_t out[100];
    ASSERT_EQ(100, WalkFramePointerChain(0x999, uintptr_t(&frames[0]), out, 100));
    EXPECT_EQ(0x999u, out[0]);
    EXPECT_EQ(0x1000u, out[1]);
    EXPECT_EQ(0x1000u + 98, out[99]);

    frames[2].next = 0x10; // the third frame points into the unmapped first page
    ASSERT_EQ(4, WalkFramePointerChain(0x999, uintptr_t(&frames[0]), out, 100));
    EXPECT_EQ(0x1002u, out[3]);
    EXPECT_EQ(1, WalkFramePointerChain(0x999, 0x10, out, 100));
}

// Anything a frame pointer register may hold in code built without frame pointers: the walk
// never loops, never goes down the stack and, given the thread's stack, never leaves it.
TEST(FramePointerChain, EndsAtAFrameThatPointsBackOrLeavesTheStack)
{
    // frames[0..7] play the thread's stack; frames[8..11] are readable memory just above it.
    static FakeFrame frames[12];
    for (int i = 0; i < 12; ++i)
        frames[i] = {uintptr_t(&frames[i + 1 < 12 ? i + 1 : i]), uintptr_t(0x1000 + i)};
    const uintptr_t low = uintptr_t(&frames[0]), high = uintptr_t(&frames[8]);
    uintptr_t out[100];
    // The last frame points at itself: its return address is the last one listed.
    EXPECT_EQ(13, WalkFramePointerChain(0x999, low, out, 100));
    // Given the stack, the walk stops at the first frame above it.
    EXPECT_EQ(9, WalkFramePointerChain(0x999, low, out, 100, low, high));
    EXPECT_EQ(0x1007u, out[8]);
    frames[3].next = uintptr_t(&frames[1]); // back down the stack: a loop
    EXPECT_EQ(5, WalkFramePointerChain(0x999, low, out, 100));
    EXPECT_EQ(0x1003u, out[4]);
    frames[3].next = uintptr_t(&frames[4]);
    // A first frame pointer outside the stack lists the instruction pointer alone.
    EXPECT_EQ(1, WalkFramePointerChain(0x999, uintptr_t(&frames[9]), out, 100, low, high));
    // The last two words of the stack are a frame; a frame pointer 8 bytes below its top is not.
    EXPECT_EQ(2, WalkFramePointerChain(0x999, uintptr_t(&frames[7]), out, 100, low, high));
    EXPECT_EQ(1, WalkFramePointerChain(0x999, high - 8, out, 100, low, high));
}

extern "C" __attribute__((noinline, used)) int FramePointerChainTestsNamedFunction(int value)
{
    return value * 3 + 1;
}

TEST(ElfSymbols, NamesAFunctionOfTheExecutableFromItsSymbolTable)
{
    const uintptr_t address = uintptr_t(&FramePointerChainTestsNamedFunction);
    ModuleInfo module;
    ASSERT_TRUE(FindModuleForAddress(address, module));
    char name[256];
    uintptr_t displacement = 99;
    ASSERT_TRUE(FindFunctionSymbol(module, address + 2, name, sizeof(name), displacement));
    EXPECT_STREQ("FramePointerChainTestsNamedFunction", name);
    EXPECT_EQ(2u, displacement);
    // A cut name stays terminated.
    ASSERT_TRUE(FindFunctionSymbol(module, address, name, 6, displacement));
    EXPECT_STREQ("Frame", name);
    // Outside any function of the module (its ELF header).
    EXPECT_FALSE(FindFunctionSymbol(module, module.base, name, sizeof(name), displacement));
}
