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
