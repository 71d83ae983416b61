/*
 * Maps a signal to an exception code by its number and si_code; only SIGSEGV also looks at
 * addresses, through IsStackGuardFault. Each switch has a default, so every input gives a code.
 */
#include "Platform/DbgHelp/SignalExceptionCode.h"
#include "Platform/DbgHelp/ExceptionInfo.h"
#include <signal.h>

namespace
{
// A fault within this distance below the stack's low end (or below the stack pointer when the
// bounds are unknown) is taken as running into the guard page.
const uintptr_t kGuardReach = 64 * 1024;

bool IsStackGuardFault(const SignalFault& fault)
{
    const uintptr_t address = fault.faultAddress;
    // For stackLow 0x200000 the addresses 0x1f0000 to 0x200fff count as overflow; a null pointer's
    // small address lies far below a usual stack and stays an access violation. The reach is added
    // to the address because subtracting it from a low bound could wrap.
    if (fault.stackHigh != 0)
        return address < fault.stackLow + 4096 && address + kGuardReach >= fault.stackLow;
    // Without bounds the stack pointer stands in for the low end, and a fault up to 256 bytes
    // above it still counts.
    return address <= fault.stackPointer + 256 && address + kGuardReach >= fault.stackPointer;
}
}

uint32_t ExceptionCodeForSignal(const SignalFault& fault)
{
    switch (fault.signalNumber)
    {
    case SIGSEGV:
        return IsStackGuardFault(fault) ? kExceptionStackOverflow : kExceptionAccessViolation;
    case SIGFPE:
        switch (fault.signalCode)
        {
        case FPE_INTDIV: return kExceptionIntegerDivideByZero;
        case FPE_INTOVF: return kExceptionIntegerOverflow;
        case FPE_FLTDIV: return kExceptionFloatDivideByZero;
        case FPE_FLTOVF: return kExceptionFloatOverflow;
        case FPE_FLTUND: return kExceptionFloatUnderflow;
        case FPE_FLTRES: return kExceptionFloatInexactResult;
        case FPE_FLTSUB: return kExceptionArrayBoundsExceeded;
        // Takes FPE_FLTINV and the codes with no case of their own.
        default: return kExceptionFloatInvalidOperation;
        }
    case SIGILL:
        return fault.signalCode == ILL_PRVOPC || fault.signalCode == ILL_PRVREG ? kExceptionPrivilegedInstruction
                                                                               : kExceptionIllegalInstruction;
    case SIGBUS:
        return fault.signalCode == BUS_ADRALN ? kExceptionDatatypeMisalignment : kExceptionInPageError;
    case SIGABRT:
        return kExceptionCppException;
    case SIGTRAP:
        return kExceptionBreakpoint;
    default:
        return kExceptionNoncontinuable;
    }
}
