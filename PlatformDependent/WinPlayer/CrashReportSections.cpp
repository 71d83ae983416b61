/*
 * Formats the sections of the crash log as text with CRLF line ends and sends them through one
 * buffered printer. The Dump functions append in the order they are called and leave the last
 * pieces in the buffer, so the caller must finish with Flush. User and path facts are collected
 * beforehand by GatherCrashSystemFacts, while memory figures, registers, stack and modules are
 * read at the time of the report. A value that cannot be read is printed as a placeholder or zero,
 * so one failure does not end the report.
 */
#include "PlatformDependent/WinPlayer/CrashReportSections.h"
#include "Platform/DbgHelp/ModuleList.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "Platform/DbgHelp/SafeMemory.h"
#include "Platform/DbgHelp/SafeTime.h"
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

void ReportPrinter::Printf(const char* format, ...)
{
    // Flushing first, when more than 7168 bytes are pending, leaves at least 1024 of the 8192
    // bytes free for the next piece.
    if (m_Pending > kFlushThreshold)
        Flush();
    va_list arguments;
    va_start(arguments, format);
    m_Pending += SafeFormatV(m_Buffer + m_Pending, sizeof(m_Buffer) - m_Pending, format, arguments);
    va_end(arguments);
}

void ReportPrinter::Flush()
{
    if (m_Pending > 0 && m_Fd >= 0)
        SafeWriteAll(m_Fd, m_Buffer, m_Pending);
    // The count is reset even when there is no file or the write fails. That text is lost, but the
    // buffer can go on taking pieces.
    m_Pending = 0;
}

namespace
{
int RoundUpToMegabytes(unsigned long long bytes)
{
    // Adding one megabyte less one byte before the shift rounds up: 0 gives 0, 1 gives 1, 1048576
    // gives 1 and 1048577 gives 2.
    return int((bytes + (1ull << 20) - 1) >> 20);
}

// The process's mapped size in bytes (the first field of procfs's statm, in pages).
unsigned long long MappedBytes()
{
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64];
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    unsigned long long pages = 0;
    // The digits are bounded by the byte count, so the text needs no terminator and a failed read
    // (-1) yields 0 pages. "5120 800" stops at the space with 5120 pages, which is 20971520 bytes
    // when a page has 4096.
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + unsigned(text[i] - '0');
    return pages * (unsigned long long)sysconf(_SC_PAGESIZE);
}
}

void GatherCrashSystemFacts(CrashSystemFacts& facts)
{
    // readlink writes no terminator, so the size passed keeps room for the one stored on the next
    // line. A failed or empty result becomes an empty string first and then "Unknown".
    const ssize_t length = readlink("/proc/self/exe", facts.executablePath, sizeof(facts.executablePath) - 2);
    facts.executablePath[length > 0 ? length : 0] = 0;
    if (length <= 0)
        SafeCopyText(facts.executablePath, sizeof(facts.executablePath), "Unknown");
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A zero result with a null entry means that the user ID has no account record, hence both
    // tests. pw_name points into the local buffer, so the name has to be copied before this
    // function returns.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
        SafeCopyText(facts.userName, sizeof(facts.userName) - 1, found->pw_name);
    else
        SafeCopyText(facts.userName, sizeof(facts.userName), "Unknown");
}

// Each text carries its own article because WriteReport places it straight after "caused". The
// results are string literals, so nothing is allocated and the caller has nothing to free.
const char* DescribeExceptionCode(uint32_t code)
{
    switch (code)
    {
    case kExceptionControlC: return "a Control-C";
    case kExceptionControlBreak: return "a Control-Break";
    case kExceptionDatatypeMisalignment: return "a Datatype Misalignment";
    case kExceptionBreakpoint: return "a Breakpoint";
    case kExceptionAccessViolation: return "an Access Violation";
    case kExceptionInPageError: return "an In Page Error";
    case kExceptionNoMemory: return "a No Memory";
    case kExceptionIllegalInstruction: return "an Illegal Instruction";
    case kExceptionNoncontinuable: return "a Noncontinuable Exception";
    case kExceptionInvalidDisposition: return "an Invalid Disposition";
    case kExceptionArrayBoundsExceeded: return "a Array Bounds Exceeded";
    case kExceptionFloatDenormalOperand: return "a Float Denormal Operand";
    case kExceptionFloatDivideByZero: return "a Float Divide by Zero";
    case kExceptionFloatInexactResult: return "a Float Inexact Result";
    case kExceptionFloatInvalidOperation: return "a Float Invalid Operation";
    case kExceptionFloatOverflow: return "a Float Overflow";
    case kExceptionFloatStackCheck: return "a Float Stack Check";
    case kExceptionFloatUnderflow: return "a Float Underflow";
    case kExceptionIntegerDivideByZero: return "an Integer Divide by Zero";
    case kExceptionIntegerOverflow: return "an Integer Overflow";
    case kExceptionPrivilegedInstruction: return "a Privileged Instruction";
    case kExceptionStackOverflow: return "a Stack Overflow";
    case kExceptionDllInitializationFailed: return "a DLL Initialization Failed";
    case kExceptionCppException: return "a Microsoft C++ Exception";
    default: return "an Unknown exception type";
    }
}

void DumpSystemInfo(ReportPrinter& out, const CrashSystemFacts& facts, const char* crashTime)
{
    out.Printf("Error occurred at %s.\r\n", crashTime);
    out.Printf("%s, run by %s.\r\n", facts.executablePath, facts.userName);
    struct sysinfo memory;
    // On failure the zeroed structure makes the memory figures come out as 0 instead of leftover
    // stack contents.
    if (sysinfo(&memory) != 0)
        std::memset(&memory, 0, sizeof(memory));
    // The kernel's counts are in multiples of mem_unit. A unit of 0 is taken as 1 byte so that the
    // counts are not wiped out.
    const unsigned long long unit = memory.mem_unit != 0 ? memory.mem_unit : 1;
    const unsigned long long total = memory.totalram * unit;
    const unsigned long long available = (memory.freeram + memory.bufferram) * unit;
    // Buffer memory counts as available. With 8000 total, 1500 free and 500 in buffers, 6000 are
    // in use, which prints 75%. A total of 0 would divide by zero, so it gives 0%.
    const int inUse = total != 0 ? int((total - available) * 100 / total) : 0;
    out.Printf("%d%% memory in use.\r\n", inUse);
    out.Printf("%d MB physical memory [%d MB free].\r\n", RoundUpToMegabytes(total), RoundUpToMegabytes(available));
    out.Printf("%d MB paging file [%d MB free].\r\n", RoundUpToMegabytes(memory.totalswap * unit),
               RoundUpToMegabytes(memory.freeswap * unit));
    // The user half of the 48-bit address space, less what the process has mapped.
    const unsigned long long addressSpace = 1ull << 47;
    // A failed read returns 0 here, and the whole address space is then shown as free. The
    // comparison below keeps the unsigned subtraction from wrapping.
    const unsigned long long mapped = MappedBytes();
    out.Printf("%d MB user address space [%d MB free].\r\n", RoundUpToMegabytes(addressSpace),
               RoundUpToMegabytes(mapped < addressSpace ? addressSpace - mapped : 0));
}

void DumpRegisters(ReportPrinter& out, const ExceptionContext& c)
{
    out.Printf("\r\n");
    out.Printf("Context:\r\n");
    // The casts match the arguments to %llx whatever 64-bit type the context uses, as variadic
    // arguments are not converted to fit the format.
    out.Printf("RDI:    0x%016llx  RSI: 0x%016llx  RAX:   0x%016llx\r\n", (unsigned long long)c.rdi,
               (unsigned long long)c.rsi, (unsigned long long)c.rax);
    out.Printf("RBX:    0x%016llx  RCX: 0x%016llx  RDX:   0x%016llx\r\n", (unsigned long long)c.rbx,
               (unsigned long long)c.rcx, (unsigned long long)c.rdx);
    out.Printf("RIP:    0x%016llx  RBP: 0x%016llx  SegCs: 0x%08x\r\n", (unsigned long long)c.rip,
               (unsigned long long)c.rbp, unsigned(c.segCs));
    out.Printf("EFlags: 0x%08x  RSP: 0x%016llx  SegSs: 0x%08x\r\n", unsigned(c.rflags), (unsigned long long)c.rsp,
               unsigned(c.segSs));
    out.Printf("R8:     0x%016llx  R9:  0x%016llx  R10:   0x%016llx\r\n", (unsigned long long)c.r8,
               (unsigned long long)c.r9, (unsigned long long)c.r10);
    out.Printf("R11:    0x%016llx  R12: 0x%016llx  R13:   0x%016llx\r\n", (unsigned long long)c.r11,
               (unsigned long long)c.r12, (unsigned long long)c.r13);
    out.Printf("R14:    0x%016llx  R15: 0x%016llx\r\n", (unsigned long long)c.r14, (unsigned long long)c.r15);
}

void DumpCodeBytes(ReportPrinter& out, uintptr_t address)
{
    out.Printf("\r\nBytes at CS:RIP:\r\n");
    for (uintptr_t i = 0; i < 16; ++i)
    {
        unsigned char byte = 0;
        // Reading one byte at a time keeps the readable bytes when the range runs into an unmapped
        // page. The line is left open here; the line breaks at the start of DumpStack end it.
        if (ReadMemorySafely(address + i, &byte, 1))
            out.Printf("%02x ", unsigned(byte));
        else
            out.Printf("?? ");
    }
}

void DumpStack(ReportPrinter& out, uintptr_t stackPointer, uintptr_t stackTop)
{
    const size_t kMaxWords = 2048;
    out.Printf("\r\n\r\nStack:\r\n");
    size_t wanted = kMaxWords;
    // With a known top, 100 bytes of stack give 25 words. A stack pointer at or above the top
    // gives 0 words, where the unsigned subtraction would otherwise wrap to a huge count.
    if (stackTop != 0)
        wanted = stackTop > stackPointer ? (stackTop - stackPointer) / 4 : 0;
    if (wanted > kMaxWords)
        wanted = kMaxWords;
    // Static: the crash handler may run on a small signal stack (the managed runtime's).
    static uint32_t words[kMaxWords];
    // The division drops a partly read last word, so the loop below sees whole words.
    const size_t readable = ReadMemoryUpTo(stackPointer, words, wanted * 4) / 4;
    // line is a word index, not a text line number: the second row starts at word 4, which is
    // stackPointer + 16.
    for (size_t line = 0; line < readable; line += 4)
    {
        out.Printf("0x%08llx: ", (unsigned long long)(stackPointer + line * 4));
        // The last row may be short: 6 readable words leave 2 for the second row, and the blanks
        // below are as wide as "%08x " to keep the character column aligned.
        const size_t count = readable - line < 4 ? readable - line : 4;
        for (size_t i = 0; i < 4; ++i)
        {
            if (i < count)
                out.Printf("%08x ", words[line + i]);
            else
                out.Printf("         ");
        }
        char characters[17];
        for (size_t i = 0; i < count * 4; ++i)
        {
            // Bytes are taken lowest first, which is their order in memory on x86-64: the word
            // 64636261 shows as "abcd". Anything outside printable ASCII becomes a dot, so stack
            // contents cannot break the row.
            const unsigned char byte = (unsigned char)(words[line + i / 4] >> (8 * (i % 4)));
            characters[i] = byte >= 32 && byte <= 126 ? char(byte) : '.';
        }
        characters[count * 4] = 0;
        out.Printf("%s\r\n", characters);
    }
    out.Printf("\r\n");
    // Bounds known and the reads stopped short: a part of the stack could not be read.
    if (stackTop != 0 && readable < wanted)
        out.Printf("Exception encountered during stack dump.\r\n");
}

namespace
{
// State handed to the module callback through its void pointer, since a lambda without captures
// can't refer to the locals of DumpModuleList. It lives on that function's stack for the length of
// the enumeration.
struct ModuleDump
{
    ReportPrinter* out;
    long offset;
    int number;
};
}

int DumpModuleList(ReportPrinter& out, long localTimeOffset)
{
    ModuleDump dump = {&out, localTimeOffset, 0};
    EnumerateModules(
        [](const ModuleInfo& module, void* data) {
            ModuleDump& d = *static_cast<ModuleDump*>(data);
            struct stat info;
            char fileTime[64] = "Unknown";
            long long fileSize = 0;
            // A module whose path can't be looked up keeps the size 0 and the time "Unknown" but
            // still gets its block and number.
            if (stat(module.path, &info) == 0)
            {
                fileSize = (long long)info.st_size;
                FormatReportTime(int64_t(info.st_mtime), d.offset, fileTime, sizeof(fileTime));
            }
            ++d.number;
            d.out->Printf("Module %d\r\n", d.number);
            d.out->Printf("%s\r\n", module.path);
            d.out->Printf("Image Base: 0x%08llx  Image Size: 0x%08llx\r\n", (unsigned long long)module.base,
                          (unsigned long long)module.size);
            d.out->Printf("File Size:  %-10lld  File Time:  %s\r\n", fileSize, fileTime);
            // ELF files carry no version resource: the lines of a module without one.
            d.out->Printf("Version:\r\n");
            d.out->Printf("   Company:    %s\r\n", "");
            d.out->Printf("   Product:    %s\r\n", "");
            d.out->Printf("   FileDesc:   %s\r\n", "");
            d.out->Printf("   FileVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
            d.out->Printf("   ProdVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
            d.out->Printf("\r\n");
            return true;
        },
        &dump);
    // The counter is raised before each block is printed, so the last number used is also the
    // number of blocks, and 0 if there were none.
    return dump.number;
}
