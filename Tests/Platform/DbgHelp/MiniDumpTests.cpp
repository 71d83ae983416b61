/*
 * Builds an exception record, a register context and a stack by hand, has MiniDumpWriteDump write
 * them to a temporary file, then reads the bytes back and checks them field by field. The first
 * test finds the streams through the directory and follows the offsets stored in each one to the
 * context, the stack bytes and the module names. The module list is compared with what
 * EnumerateModules reports for the running process. The second test hands the writer a descriptor
 * that cannot be written to and expects false.
 */
#include "Platform/DbgHelp/MiniDump.h"
#include "Platform/DbgHelp/ModuleList.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A path that cannot be opened gives an empty string, which a size check on the result then
// catches.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reads a little-endian number of up to 8 bytes, starting from its highest byte: 05 00 00 C0 gives
// 0xC0000005. The checked at() turns an offset past the end into an exception rather than a read
// of stray memory.
uint64_t Get(const std::string& bytes, size_t at, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | (unsigned char)bytes.at(at + size_t(i));
    return value;
}

// Owns one temporary file for the length of a test: the descriptor is closed and the file removed
// when the object goes.
struct DumpFile
{
    DumpFile()
    {
        // mkstemp writes the chosen name over the X's, so the pattern must be a writable array and
        // is copied to path only after the call.
        char pattern[] = "/tmp/vorna_minidump_XXXXXX";
        fd = mkstemp(pattern);
        path = pattern;
    }
    ~DumpFile()
    {
        if (fd >= 0)
            close(fd);
        unlink(path.c_str());
    }
    int fd;
    std::string path;
};
}

// The offsets below are those of the published minidump layout (header, directory entries of 12
// bytes, 48-byte thread records, 108-byte module records, the 168-byte exception stream, the
// 1232-byte x86-64 context with RSP at 152 and RIP at 248).
TEST(MiniDump, HoldsTheExceptionThreadContextStackAndModules)
{
    alignas(16) unsigned char stack[96];
    // The 96 byte values all differ, so a copy that starts at the wrong address cannot match.
    for (size_t i = 0; i < sizeof(stack); ++i)
        stack[i] = (unsigned char)(i * 7 + 1);
    ExceptionRecord record = {0xC0000005, 0x123456789a, 2, {1, 0x10}};
    ExceptionContext context = {};
    context.rip = 0x123456789a;
    context.rsp = uintptr_t(stack);
    context.rax = 0x1111;
    context.segCs = 0x33;
    ExceptionPointers pointers = {&record, &context, SIGSEGV};
    DumpFile file;
    // The last argument is the end of the stack. With rsp at the start of the array, the dump has
    // to hold exactly its 96 bytes.
    ASSERT_TRUE(MiniDumpWriteDump(file.fd, pointers, uintptr_t(stack) + sizeof(stack)));
    const std::string dump = ReadAll(file.path);

    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ("MDMP", dump.substr(0, 4));
    const uint32_t streams = uint32_t(Get(dump, 8, 4));
    const uint32_t directory = uint32_t(Get(dump, 12, 4));
    uint32_t thread = 0, modules = 0, exception = 0, memory = 0;
    // A directory entry holds the type at 0 and the stream's file offset at 8. An offset of 0 can
    // mean "not found" because the header lies there.
    for (uint32_t i = 0; i < streams; ++i)
    {
        const uint32_t type = uint32_t(Get(dump, directory + 12 * i, 4));
        const uint32_t rva = uint32_t(Get(dump, directory + 12 * i + 8, 4));
        if (type == 3)
            thread = rva;
        else if (type == 4)
            modules = rva;
        else if (type == 6)
            exception = rva;
        else if (type == 5)
            memory = rva;
    }
    ASSERT_NE(0u, thread);
    ASSERT_NE(0u, modules);
    ASSERT_NE(0u, exception);
    ASSERT_NE(0u, memory);

    // The exception record starts 8 bytes into its stream, so the code is at 8, the address at 24,
    // the parameter count at 32 and the parameters from 40 on.
    EXPECT_EQ(0xC0000005u, Get(dump, exception + 8, 4));
    EXPECT_EQ(0x123456789au, Get(dump, exception + 24, 8));
    EXPECT_EQ(2u, Get(dump, exception + 32, 4));
    EXPECT_EQ(1u, Get(dump, exception + 40, 8));
    EXPECT_EQ(0x10u, Get(dump, exception + 48, 8));
    const uint32_t contextRva = uint32_t(Get(dump, exception + 164, 4));
    EXPECT_EQ(1232u, Get(dump, exception + 160, 4));
    EXPECT_EQ(0x123456789au, Get(dump, contextRva + 248, 8));
    EXPECT_EQ(uint64_t(uintptr_t(stack)), Get(dump, contextRva + 152, 8));
    EXPECT_EQ(0x1111u, Get(dump, contextRva + 120, 8));
    EXPECT_EQ(0x33u, Get(dump, contextRva + 56, 2));

    // A 4-byte count precedes the first thread record, hence the "+ 4" in each offset below.
    EXPECT_EQ(1u, Get(dump, thread, 4));
    EXPECT_EQ(uint64_t(gettid()), Get(dump, thread + 4, 4));
    EXPECT_EQ(uint64_t(uintptr_t(stack)), Get(dump, thread + 4 + 24, 8));
    ASSERT_EQ(sizeof(stack), Get(dump, thread + 4 + 32, 4));
    const uint32_t stackRva = uint32_t(Get(dump, thread + 4 + 36, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stack), sizeof(stack)), dump.substr(stackRva, sizeof(stack)));
    // The thread and the exception stream point at the same context bytes.
    EXPECT_EQ(contextRva, Get(dump, thread + 4 + 44, 4));
    EXPECT_EQ(1u, Get(dump, memory, 4));
    // After the count come an 8-byte address and a 4-byte size, which puts the offset at 4 + 8 + 4
    // = 16. It names the same stack bytes as the thread record.
    EXPECT_EQ(stackRva, Get(dump, memory + 16, 4));

    // The module list matches the process's own, in order, with names in UTF-16.
    struct Expected
    {
        std::vector<ModuleInfo> modules;
    } expected;
    EnumerateModules(
        [](const ModuleInfo& module, void* data) {
            static_cast<Expected*>(data)->modules.push_back(module);
            return true;
        },
        &expected);
    ASSERT_EQ(expected.modules.size(), Get(dump, modules, 4));
    for (size_t i = 0; i < expected.modules.size(); ++i)
    {
        const size_t entry = modules + 4 + 108 * i;
        EXPECT_EQ(uint64_t(expected.modules[i].base), Get(dump, entry, 8));
        EXPECT_EQ(uint64_t(expected.modules[i].size), Get(dump, entry + 8, 4));
        const uint32_t name = uint32_t(Get(dump, entry + 20, 4));
        const uint32_t length = uint32_t(Get(dump, name, 4));
        std::string text;
        // The stored length counts bytes, so each UTF-16 unit moves k by 2. Narrowing to char
        // keeps ASCII paths intact.
        for (uint32_t k = 0; k < length; k += 2)
            text.push_back(char(Get(dump, name + 4 + k, 2)));
        EXPECT_EQ(std::string(expected.modules[i].path), text);
    }
}

TEST(MiniDump, AFileThatRefusesWritesGivesFalse)
{
    ExceptionRecord record = {0xC0000005, 0, 0, {0, 0}};
    ExceptionContext context = {};
    ExceptionPointers pointers = {&record, &context, SIGSEGV};
    DumpFile file;
    // A second, read-only descriptor on the same file makes the write calls fail while the
    // descriptor itself is valid.
    const int readOnly = open(file.path.c_str(), O_RDONLY);
    EXPECT_FALSE(MiniDumpWriteDump(readOnly, pointers, 0));
    close(readOnly);
}
