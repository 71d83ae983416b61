// The minidump file: header, stream directory, then the streams in this order: thread list,
// module list, exception, system information, memory list; their data follows (thread context,
// stack bytes, module names).
#include "Platform/DbgHelp/MiniDump.h"
#include "Platform/DbgHelp/ModuleList.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "Platform/DbgHelp/SafeMemory.h"
#include "Platform/DbgHelp/SafeUtf16.h"
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
const uint32_t kSignature = 0x504d444d; // "MDMP"
const uint32_t kVersion = 0xa793;
enum : uint32_t
{
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7
};
const uint32_t kStreamCount = 5;
const uint32_t kContextSize = 1232;     // the x86-64 thread context record
const uint32_t kContextFlags = 0x100007; // AMD64: control, integer and segment registers
const uint32_t kModuleRecordSize = 108;
const int kMaxDumpModules = 512;

// The file is built in static storage, then written: the handler's stack may be small.
unsigned char s_Head[32 + kStreamCount * 12 + 4 + 48 + 4 + kMaxDumpModules * kModuleRecordSize + 168 + 56 + 4 + 16];
unsigned char s_Context[kContextSize];
unsigned char s_Stack[kMiniDumpMaxStackBytes];
unsigned char s_Names[kMaxDumpModules * (4 + 2 * 512 + 2)];
ModuleInfo s_Modules[kMaxDumpModules];

void Put16(unsigned char* at, uint16_t value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}
void Put32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}
void Put64(unsigned char* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

void FillContext(const ExceptionContext& c)
{
    std::memset(s_Context, 0, sizeof(s_Context));
    Put32(s_Context + 48, kContextFlags);
    Put16(s_Context + 56, c.segCs);
    Put16(s_Context + 66, c.segSs);
    Put32(s_Context + 68, uint32_t(c.rflags));
    const uint64_t integers[] = {c.rax, c.rcx, c.rdx, c.rbx, c.rsp, c.rbp, c.rsi, c.rdi,
                                 c.r8,  c.r9,  c.r10, c.r11, c.r12, c.r13, c.r14, c.r15, c.rip};
    for (size_t i = 0; i < sizeof(integers) / sizeof(integers[0]); ++i)
        Put64(s_Context + 120 + 8 * i, integers[i]);
}
}

bool MiniDumpWriteDump(int fd, const ExceptionPointers& exception, uintptr_t stackTop)
{
    const ExceptionRecord& record = *exception.exceptionRecord;
    const ExceptionContext& context = *exception.contextRecord;
    const uint32_t threadId = uint32_t(syscall(SYS_gettid));

    int moduleCount = 0;
    EnumerateModules(
        [](const ModuleInfo& module, void* count) {
            int& n = *static_cast<int*>(count);
            if (n >= kMaxDumpModules)
                return false;
            s_Modules[n++] = module;
            return true;
        },
        &moduleCount);

    // Stack bytes from the stack pointer up: to the top when known, else as far as readable.
    const uintptr_t sp = uintptr_t(context.rsp);
    uint32_t stackWanted = kMiniDumpMaxStackBytes;
    if (stackTop > sp && stackTop - sp < stackWanted)
        stackWanted = uint32_t(stackTop - sp);
    const uint32_t stackSize = uint32_t(ReadMemoryUpTo(sp, s_Stack, stackWanted));
    FillContext(context);

    // Layout: the fixed part (header, directory, stream records), then the context, the stack and
    // the module names.
    const uint32_t directoryRva = 32;
    const uint32_t threadListRva = directoryRva + kStreamCount * 12;
    const uint32_t moduleListRva = threadListRva + 4 + 48;
    const uint32_t exceptionRva = moduleListRva + 4 + uint32_t(moduleCount) * kModuleRecordSize;
    const uint32_t systemInfoRva = exceptionRva + 168;
    const uint32_t memoryListRva = systemInfoRva + 56;
    const uint32_t headSize = memoryListRva + 4 + 16;
    const uint32_t contextRva = headSize;
    const uint32_t stackRva = contextRva + kContextSize;
    const uint32_t namesRva = stackRva + stackSize;

    unsigned char* h = s_Head;
    std::memset(h, 0, headSize);
    Put32(h + 0, kSignature);
    Put32(h + 4, kVersion);
    Put32(h + 8, kStreamCount);
    Put32(h + 12, directoryRva);
    Put32(h + 20, uint32_t(time(nullptr)));
    const uint32_t streams[kStreamCount][3] = {
        {kThreadListStream, 4 + 48, threadListRva},
        {kModuleListStream, 4 + uint32_t(moduleCount) * kModuleRecordSize, moduleListRva},
        {kExceptionStream, 168, exceptionRva},
        {kSystemInfoStream, 56, systemInfoRva},
        {kMemoryListStream, 4 + 16, memoryListRva},
    };
    for (uint32_t i = 0; i < kStreamCount; ++i)
    {
        Put32(h + directoryRva + 12 * i, streams[i][0]);
        Put32(h + directoryRva + 12 * i + 4, streams[i][1]);
        Put32(h + directoryRva + 12 * i + 8, streams[i][2]);
    }

    // The faulting thread: id, its stack (start, size, where) and its context.
    unsigned char* t = h + threadListRva;
    Put32(t, 1);
    Put32(t + 4, threadId);
    Put64(t + 4 + 24, sp);
    Put32(t + 4 + 32, stackSize);
    Put32(t + 4 + 36, stackRva);
    Put32(t + 4 + 40, kContextSize);
    Put32(t + 4 + 44, contextRva);

    // Modules: base, size, name (a length in bytes, UTF-16 text, a terminator).
    unsigned char* m = h + moduleListRva;
    Put32(m, uint32_t(moduleCount));
    uint32_t namesSize = 0;
    for (int i = 0; i < moduleCount; ++i)
    {
        unsigned char* entry = m + 4 + uint32_t(i) * kModuleRecordSize;
        Put64(entry, s_Modules[i].base);
        Put32(entry + 8, uint32_t(s_Modules[i].size));
        Put32(entry + 20, namesRva + namesSize);
        unsigned char* name = s_Names + namesSize;
        const uint32_t bytes = uint32_t(ConvertUtf8ToUtf16LEBytes(s_Modules[i].path, name + 4, 2 * 511));
        Put32(name, bytes);
        Put16(name + 4 + bytes, 0);
        namesSize += 4 + bytes + 2;
    }

    // The exception: thread, code, address, parameters, context.
    unsigned char* e = h + exceptionRva;
    Put32(e, threadId);
    Put32(e + 8, record.code);
    Put64(e + 8 + 16, record.address);
    const uint32_t parameters = record.numberParameters <= 2 ? record.numberParameters : 2;
    Put32(e + 8 + 24, parameters);
    for (uint32_t i = 0; i < parameters; ++i)
        Put64(e + 8 + 32 + 8 * i, record.parameters[i]);
    Put32(e + 160, kContextSize);
    Put32(e + 164, contextRva);

    // System: x86-64, the processor count, the kernel's version numbers, the Linux platform id.
    unsigned char* s = h + systemInfoRva;
    Put16(s, 9);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    s[6] = (unsigned char)(processors > 0 && processors < 256 ? processors : 0);
    struct utsname system;
    if (uname(&system) == 0)
    {
        const char* p = system.release;
        uint32_t numbers[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
        {
            while (*p >= '0' && *p <= '9')
                numbers[i] = numbers[i] * 10 + uint32_t(*p++ - '0');
            if (*p != '.')
                break;
            ++p;
        }
        Put32(s + 8, numbers[0]);
        Put32(s + 12, numbers[1]);
        Put32(s + 16, numbers[2]);
    }
    Put32(s + 20, 0x8201); // the platform id dump readers use for Linux

    // Memory: the stack range.
    unsigned char* l = h + memoryListRva;
    Put32(l, 1);
    Put64(l + 4, sp);
    Put32(l + 12, stackSize);
    Put32(l + 16, stackRva);

    return SafeWriteAll(fd, s_Head, headSize) && SafeWriteAll(fd, s_Context, kContextSize) &&
           SafeWriteAll(fd, s_Stack, stackSize) && SafeWriteAll(fd, s_Names, namesSize);
}
