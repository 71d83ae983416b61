#include "PlatformDependent/Win/CrashStackWalker.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Matches the x86-64 frame-pointer layout, where rbp points at the caller's saved rbp and the
// return address lies 8 bytes above it. The order of the fields therefore matters.
struct FakeFrame
{
    uintptr_t next;
    uintptr_t returnAddress;
};

// The frame lines a walk writes (the module lines before them are left out).
std::vector<std::string> WalkLines(const ExceptionContext& context)
{
    TempFolder temp;
    const std::string path = std::string(temp.Path().c_str()) + "/walk.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CrashStackWalker walker(fd);
    WalkCrashStack(walker, context);
    close(fd);
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("(0x", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Stands in for the managed runtime's description of a method: only addresses 0x2000-0x2fff
// are managed code.
char* FakePmip(void* ip)
{
    const uintptr_t address = uintptr_t(ip);
    if (address < 0x2000 || address >= 0x3000)
        return nullptr;
    // The text is allocated with malloc because it comes back through FakeFree, which passes it to
    // free.
    char* text = static_cast<char*>(std::malloc(64));
    std::snprintf(text, 64, "Game:Crash () + 0x%x", unsigned(address - 0x2000));
    return text;
}
int g_Freed = 0;
void FakeFree(void* memory)
{
    ++g_Freed;
    std::free(memory);
}
}

TEST(CrashStackWalker, ALongChainIsCutAt100AndABrokenOneEndsAtTheUnreadableFrame)
{
    static FakeFrame frames[150];
    // Each frame points to the next and the last points to itself, so this chain has no end of its
    // own and only the walker's limit can stop it.
    for (int i = 0; i < 150; ++i)
        frames[i] = {uintptr_t(&frames[i + 1 < 150 ? i + 1 : i]), uintptr_t(0x1000 + i)};
    ExceptionContext context = {};
    context.rip = 0x999;
    context.rbp = uintptr_t(&frames[0]);
    std::vector<std::string> lines = WalkLines(context);
    ASSERT_EQ(100u, lines.size());
    EXPECT_EQ("(0x0000000000000999) ((module-name not available)): (filename not available): "
              "(function-name not available) + 0x0",
              lines[0]);
    EXPECT_EQ(0u, lines[99].find("(0x0000000000001062) "));

    // 0x10 is no readable address, so the walk ends there. What remains is rip and the 0x1000 of
    // frames[0].
    frames[1].next = 0x10;
    frames[1].returnAddress = 0; // a frame at address 0 is not printed
    lines = WalkLines(context);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].find("(0x0000000000001000) "));
}

TEST(CrashStackWalker, FramesNoModuleHoldsAreNamedByTheManagedRuntime)
{
    static FakeFrame frames[2] = {};
    frames[0] = {uintptr_t(&frames[1]), 0x2010};
    // An address 4 bytes into WalkLines has to be traced to the function that contains it, not
    // matched against an entry point.
    frames[1] = {0x10, uintptr_t(&WalkLines) + 4};
    ExceptionContext context = {};
    context.rip = 0x2004;
    context.rbp = uintptr_t(&frames[0]);
    mono_pmip = &FakePmip;
    g_free = &FakeFree;
    g_Freed = 0;
    const std::vector<std::string> lines = WalkLines(context);
    // The hooks are global, so they are reset before the assertion that could leave the test
    // early.
    mono_pmip = nullptr;
    g_free = nullptr;
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("(0x0000000000002004) (Mono JIT code): (filename not available): Game:Crash () + 0x4 + 0x0", lines[0]);
    EXPECT_EQ("(0x0000000000002010) (Mono JIT code): (filename not available): Game:Crash () + 0x10 + 0x0", lines[1]);
    // A native frame is named from its module, never asked of the runtime.
    EXPECT_NE(std::string::npos, lines[2].find(") (PlatformTests): (filename not available): ")) << lines[2];
    EXPECT_NE(std::string::npos, lines[2].find("WalkLines")) << lines[2];
    // One release for each managed description; the native frame asked for none.
    EXPECT_EQ(2, g_Freed);
}
