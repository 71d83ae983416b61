#pragma once
// The exception code of a crash signal, from its number, its si_code and (for SIGSEGV) the fault:
// SIGSEGV is an access violation, or a stack overflow when the fault lies at the thread's stack
// guard; SIGFPE by its si_code; SIGILL an illegal or privileged instruction; SIGBUS a misaligned
// or unbacked access; SIGABRT (where an uncaught C++ exception ends) the C++ exception code;
// SIGTRAP the breakpoint. Signal-safe.
#include <cstdint>

struct SignalFault
{
    int signalNumber;
    int signalCode;        // si_code
    uintptr_t faultAddress; // si_addr
    uintptr_t stackPointer; // the faulting thread's
    uintptr_t stackLow;    // the thread's own stack, [low, high); 0 and 0 when unknown
    uintptr_t stackHigh;
};

uint32_t ExceptionCodeForSignal(const SignalFault& fault);
