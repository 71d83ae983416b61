#include "Platform/DbgHelp/CrashSignalHandler.h"
#include "Platform/DbgHelp/SignalExceptionCode.h"
#include "Runtime/Threads/AlternateSignalStack.h"
#include <atomic>
#include <signal.h>
#include <ucontext.h>

namespace
{
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const int kCrashSignalCount = int(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));

std::atomic<TopLevelExceptionFilter> s_Filter{nullptr};
struct sigaction s_PreviousActions[kCrashSignalCount];
bool s_Installed = false;

void FillContext(const ucontext_t* context, ExceptionContext& out)
{
    const greg_t* r = context->uc_mcontext.gregs;
    out.rdi = uint64_t(r[REG_RDI]);
    out.rsi = uint64_t(r[REG_RSI]);
    out.rax = uint64_t(r[REG_RAX]);
    out.rbx = uint64_t(r[REG_RBX]);
    out.rcx = uint64_t(r[REG_RCX]);
    out.rdx = uint64_t(r[REG_RDX]);
    out.rip = uint64_t(r[REG_RIP]);
    out.rbp = uint64_t(r[REG_RBP]);
    out.rsp = uint64_t(r[REG_RSP]);
    out.rflags = uint64_t(r[REG_EFL]);
    out.r8 = uint64_t(r[REG_R8]);
    out.r9 = uint64_t(r[REG_R9]);
    out.r10 = uint64_t(r[REG_R10]);
    out.r11 = uint64_t(r[REG_R11]);
    out.r12 = uint64_t(r[REG_R12]);
    out.r13 = uint64_t(r[REG_R13]);
    out.r14 = uint64_t(r[REG_R14]);
    out.r15 = uint64_t(r[REG_R15]);
    // REG_CSGSFS packs cs, gs and fs in its low three 16-bit words; user-mode ss is fixed at 0x2b.
    out.segCs = uint16_t(uint64_t(r[REG_CSGSFS]) & 0xffff);
    out.segSs = 0x2b;
}

void CrashSignalHandler(int signalNumber, siginfo_t* info, void* rawContext)
{
    const ucontext_t* context = static_cast<const ucontext_t*>(rawContext);
    ExceptionRecord record = {};
    ExceptionContext registers = {};
    FillContext(context, registers);
    SignalFault fault = {signalNumber, info->si_code, uintptr_t(info->si_addr), uintptr_t(registers.rsp), 0, 0};
    GetCurrentThreadStackBounds(fault.stackLow, fault.stackHigh);
    record.code = ExceptionCodeForSignal(fault);
    record.address = uintptr_t(registers.rip);
    // A signal sent by a process (si_code 0 or below) is no memory fault: it has no fault address.
    const bool sent = info->si_code <= 0;
    if (sent && signalNumber == SIGSEGV)
        record.code = kExceptionAccessViolation;
    if (!sent && (record.code == kExceptionAccessViolation || record.code == kExceptionStackOverflow))
    {
        // Bit 1 of the page fault's error code is set for writes.
        record.numberParameters = 2;
        record.parameters[0] = (uint64_t(context->uc_mcontext.gregs[REG_ERR]) & 2) != 0 ? 1 : 0;
        record.parameters[1] = uintptr_t(info->si_addr);
    }
    ExceptionPointers pointers = {&record, &registers, signalNumber};
    if (TopLevelExceptionFilter filter = s_Filter.load())
        filter(&pointers);
    // Ends the process by the same signal: with the default action back, the raised signal is
    // delivered when the handler returns (a fault would also repeat at its instruction).
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
}
}

TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter)
{
    return s_Filter.exchange(filter);
}

bool InstallCrashSignalHandlers()
{
    if (s_Installed)
        return false;
    SetupAlternateSignalStack();
    struct sigaction action = {};
    action.sa_sigaction = &CrashSignalHandler;
    // SA_NODEFER: a fault inside the crash processing enters the handler again, which the
    // filter's own re-entry guard then declines, instead of the kernel killing the process
    // silently.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kCrashSignalCount; ++i)
    {
        if (sigaction(kCrashSignals[i], &action, &s_PreviousActions[i]) != 0)
        {
            for (int j = 0; j < i; ++j)
                sigaction(kCrashSignals[j], &s_PreviousActions[j], nullptr);
            return false;
        }
    }
    s_Installed = true;
    return true;
}

void UninstallCrashSignalHandlers()
{
    if (!s_Installed)
        return;
    for (int i = 0; i < kCrashSignalCount; ++i)
        sigaction(kCrashSignals[i], &s_PreviousActions[i], nullptr);
    s_Installed = false;
}
