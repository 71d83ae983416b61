#pragma once
// The sections of a crash report's "error.log" and the buffered writer they go through. All of
// it runs inside the crash signal handler: fixed buffers, plain writes, memory read through the
// guarded reads (an unreadable byte or word is never touched).
#include "Platform/DbgHelp/ExceptionInfo.h"
#include <cstddef>
#include <cstdint>

// Collects formatted pieces and writes them to the file whenever more than 7168 bytes are
// pending before the next piece (ReportPrintf), and on Flush.
class ReportPrinter
{
public:
    explicit ReportPrinter(int fd) : m_Fd(fd) {}
    // Starts over on another file (the report's printer is static: its buffer does not belong on
    // a signal stack).
    void Reset(int fd)
    {
        m_Fd = fd;
        m_Pending = 0;
    }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Flush();

private:
    static const size_t kFlushThreshold = 7168;
    static const size_t kMaxPiece = 1024;
    int m_Fd;
    size_t m_Pending = 0;
    char m_Buffer[kFlushThreshold + kMaxPiece];
};

// Facts about the process gathered before any crash (reading them needs the allocator).
struct CrashSystemFacts
{
    char executablePath[1040];
    char userName[200];
};
void GatherCrashSystemFacts(CrashSystemFacts& facts);

// "an Access Violation" and the other texts of the exception codes; "an Unknown exception type".
const char* DescribeExceptionCode(uint32_t code);

// "Error occurred at ..." with the crash time, the executable and user, and the memory figures.
void DumpSystemInfo(ReportPrinter& out, const CrashSystemFacts& facts, const char* crashTime);
// "Context:" and the x86-64 registers, three to a line as in the 32-bit layout.
void DumpRegisters(ReportPrinter& out, const ExceptionContext& context);
// The 16 bytes at address, "%02x " each, "?? " for a byte that cannot be read.
void DumpCodeBytes(ReportPrinter& out, uintptr_t address);
// The 32-bit words from stackPointer up to stackTop (at most 2048), four to a line with their
// characters. stackTop 0: as far as memory is readable, at most 8 KB.
void DumpStack(ReportPrinter& out, uintptr_t stackPointer, uintptr_t stackTop);
// A block per loaded module, numbered from 1 in ascending address order; file times shifted by
// the local zone's offset. Returns the number of blocks.
int DumpModuleList(ReportPrinter& out, long localTimeOffset);
