#pragma once
// What a crash handler sees of a fault: the exception record (code, address, parameters) and
// the faulting thread's registers, built from the signal's information. The codes are the
// player's exception codes; the register block is the x86-64 one.
#include <cstdint>

enum ExceptionCode : uint32_t
{
    kExceptionControlC = 0x40010005,
    kExceptionControlBreak = 0x40010008,
    kExceptionDatatypeMisalignment = 0x80000002,
    kExceptionBreakpoint = 0x80000003,
    kExceptionAccessViolation = 0xC0000005,
    kExceptionInPageError = 0xC0000006,
    kExceptionNoMemory = 0xC0000017,
    kExceptionIllegalInstruction = 0xC000001D,
    kExceptionNoncontinuable = 0xC0000025,
    kExceptionInvalidDisposition = 0xC0000026,
    kExceptionArrayBoundsExceeded = 0xC000008C,
    kExceptionFloatDenormalOperand = 0xC000008D,
    kExceptionFloatDivideByZero = 0xC000008E,
    kExceptionFloatInexactResult = 0xC000008F,
    kExceptionFloatInvalidOperation = 0xC0000090,
    kExceptionFloatOverflow = 0xC0000091,
    kExceptionFloatStackCheck = 0xC0000092,
    kExceptionFloatUnderflow = 0xC0000093,
    kExceptionIntegerDivideByZero = 0xC0000094,
    kExceptionIntegerOverflow = 0xC0000095,
    kExceptionPrivilegedInstruction = 0xC0000096,
    kExceptionStackOverflow = 0xC00000FD,
    kExceptionDllInitializationFailed = 0xC0000142,
    kExceptionCppException = 0xE06D7363,
};

struct ExceptionRecord
{
    uint32_t code;
    uintptr_t address;          // the faulting instruction
    uint32_t numberParameters;  // 2 for access violations: read (0) or write (1), then the address
    uintptr_t parameters[2];
};

// The x86-64 registers of the faulting thread.
struct ExceptionContext
{
    uint64_t rdi, rsi, rax, rbx, rcx, rdx, rip, rbp, rsp, rflags;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint16_t segCs, segSs;
};

struct ExceptionPointers
{
    ExceptionRecord* exceptionRecord;
    ExceptionContext* contextRecord;
    int signalNumber; // the signal that raised it (0 when built by hand)
};

// Filter results: keep searching (the process then ends by its signal) or the fault was handled
// by ending the process (the handler then ends it by its signal too).
enum
{
    kExceptionContinueSearch = 0,
    kExceptionExecuteHandler = 1
};
typedef int (*TopLevelExceptionFilter)(ExceptionPointers* exceptionPointers);
