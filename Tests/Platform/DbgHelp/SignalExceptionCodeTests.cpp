/*
 * Feeds ExceptionCodeForSignal a table of made-up faults and compares the codes. For SIGSEGV the
 * addresses decide between an access violation and a stack overflow; for most other signals in the
 * table the signal code picks the result.
 */
#include "Platform/DbgHelp/SignalExceptionCode.h"
#include <gtest/gtest.h>
#include <signal.h>

TEST(SignalExceptionCode, EachCrashSignalMapsToItsCode)
{
    // An 8 MiB stack range that needs no real memory, since the addresses are only compared.
    const uintptr_t low = 0x7f0000000000ull, high = low + 8 * 1024 * 1024;
    const struct
    {
        // The values are the signal number, its code, the fault address, the stack pointer and the
        // stack's two bounds. Zero bounds mean unknown: a fault 8 bytes below the pointer 0x5000
        // then counts as overflow, while 0x10 against 0x7ffe0000 is too far away.
        SignalFault fault;
        uint32_t code;
    } cases[] = {
        {{SIGSEGV, SEGV_MAPERR, 0x10, high - 4096, low, high}, 0xC0000005u},
        {{SIGSEGV, SEGV_ACCERR, high - 64, high - 4096, low, high}, 0xC0000005u}, // inside the stack
        {{SIGSEGV, SEGV_ACCERR, low - 8, low + 24, low, high}, 0xC00000FDu},      // the guard below it
        {{SIGSEGV, SEGV_MAPERR, 0x5000 - 8, 0x5000, 0, 0}, 0xC00000FDu},          // bounds unknown: near sp
        {{SIGSEGV, SEGV_MAPERR, 0x10, 0x7ffe0000, 0, 0}, 0xC0000005u},
        {{SIGFPE, FPE_INTDIV, 0, 0, 0, 0}, 0xC0000094u},
        {{SIGFPE, FPE_INTOVF, 0, 0, 0, 0}, 0xC0000095u},
        {{SIGFPE, FPE_FLTDIV, 0, 0, 0, 0}, 0xC000008Eu},
        {{SIGFPE, FPE_FLTOVF, 0, 0, 0, 0}, 0xC0000091u},
        {{SIGFPE, FPE_FLTUND, 0, 0, 0, 0}, 0xC0000093u},
        {{SIGFPE, FPE_FLTRES, 0, 0, 0, 0}, 0xC000008Fu},
        {{SIGFPE, FPE_FLTINV, 0, 0, 0, 0}, 0xC0000090u},
        {{SIGILL, ILL_ILLOPC, 0, 0, 0, 0}, 0xC000001Du},
        {{SIGILL, ILL_PRVOPC, 0, 0, 0, 0}, 0xC0000096u},
        {{SIGBUS, BUS_ADRALN, 0, 0, 0, 0}, 0x80000002u},
        {{SIGBUS, BUS_ADRERR, 0, 0, 0, 0}, 0xC0000006u},
        {{SIGABRT, SI_TKILL, 0, 0, 0, 0}, 0xE06D7363u},
        {{SIGTRAP, TRAP_BRKPT, 0, 0, 0, 0}, 0x80000003u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, ExceptionCodeForSignal(c.fault))
            << "signal " << c.fault.signalNumber << " code " << c.fault.signalCode << " at " << c.fault.faultAddress;
}
