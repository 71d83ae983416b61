#include "PlatformDependent/Win/CrashStackFilter.h"
#include "Platform/DbgHelp/CrashSignalHandler.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "PlatformDependent/Win/CrashStackWalker.h"
#include <atomic>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
std::atomic<CrashReportHandler> s_ReportHandler{nullptr};
std::atomic<int> s_CrashCounter{0}; // 0, 1 while the first crash is processed, 2 after a fault in it
std::atomic<long> s_CrashingThread{0}; // the thread that processes the first crash

const int kLogFd = 1; // the log is the process's standard output once it is open
}

void SetCrashReportHandler(CrashReportHandler handler)
{
    s_ReportHandler.store(handler);
}

CrashReportHandler GetCrashReportHandler()
{
    return s_ReportHandler.load();
}

void InstallCrashStackFilter()
{
    SetUnhandledExceptionFilter(&CrashStackFilter);
}

int CrashStackFilter(ExceptionPointers* exceptionPointers)
{
    return winutils::ProcessInternalCrash(exceptionPointers, true);
}

int winutils::ProcessInternalCrash(ExceptionPointers* exceptionPointers, bool reportingAllowed)
{
    const long thread = long(syscall(SYS_gettid));
    int expected = 0;
    if (!s_CrashCounter.compare_exchange_strong(expected, 1))
    {
        // Another thread's crash while the first report is written: that thread waits, so the
        // report is finished before the first thread ends the process.
        if (s_CrashingThread.load() != thread)
        {
            for (;;)
            {
                const struct timespec second = {1, 0};
                nanosleep(&second, nullptr);
            }
        }
        expected = 1;
        if (s_CrashCounter.compare_exchange_strong(expected, 2))
            SafeWriteText(kLogFd, "Crash in winutils::ProcessInternalCrash(PEXCEPTION_POINTERS pExInfo)\n");
        return kExceptionContinueSearch;
    }
    s_CrashingThread.store(thread);
    SafeWriteText(kLogFd, "Crash!!!\n");
    CrashStackWalker walker(kLogFd);
    walker.LoadModules();
    SafeWriteText(kLogFd, "\n========== OUTPUTING STACK TRACE ==================\n\n");
    WalkCrashStack(walker, *exceptionPointers->contextRecord);
    SafeWriteText(kLogFd, "\n========== END OF STACKTRACE ===========\n\n");
    const CrashReportHandler handler = s_ReportHandler.load();
    if (reportingAllowed && handler != nullptr)
        return handler(exceptionPointers) ? kExceptionExecuteHandler : kExceptionContinueSearch;
    return kExceptionContinueSearch;
}
